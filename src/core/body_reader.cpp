/*
 * Reads a request body from a blocking socket while holding the client to a minimum rate. Each
 * window expects the smaller of rate.bytes and the bytes left. poll waits no longer than the
 * window's end. A window that ends with bytes still due fails the read with ETIMEDOUT.
 */
#include "body_reader.h"

#include "poll_timeout.h"
#include "sys.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace vone::core {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// The first window starts at construction, so time spent before the first read_some counts against
// the client.
BodyReader::BodyReader(int socket, std::uint64_t length, MinimumRate rate)
    : m_socket(socket)
    , m_length(length)
    , m_rate(rate)
    , m_window_end(Clock::now() + rate.window)
    , m_window_wanted(std::min<std::uint64_t>(rate.bytes, length))
{
}

Result<std::size_t> BodyReader::read_some(char* buffer, std::size_t size)
{
    if (m_received >= m_length || size == 0)
        return std::size_t { 0 };
    for (;;) {
        auto const now = Clock::now();
        // A new window opens only after the current one has ended and its quota was met. A window
        // still owed bytes keeps its deadline.
        if (now >= m_window_end && m_window_wanted == 0) {
            m_window_end = now + m_rate.window;
            m_window_wanted = std::min<std::uint64_t>(m_rate.bytes, m_length - m_received);
        }
        // Bytes already waiting count even when the window has just ended: only a client that kept
        // us waiting is judged.
        pollfd entry { m_socket, POLLIN, 0 };
        int const ready = ::poll(&entry, 1, milliseconds_until(m_window_end, now));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return sys::os_error(errno);
        }
        // The poll timed out. Once the quota is met, the loop goes on and the next pass opens a
        // fresh window.
        if (ready == 0) {
            if (m_window_wanted > 0 && Clock::now() >= m_window_end)
                return sys::os_error(ETIMEDOUT);
            continue;
        }
        auto const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_length - m_received));
        auto const got = ::recv(m_socket, buffer, wanted, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return sys::os_error(errno);
        }
        auto const count = static_cast<std::size_t>(got);
        m_received += count;
        // Bytes beyond the quota are not credited to the next window.
        m_window_wanted -= std::min<std::uint64_t>(m_window_wanted, count);
        return count;
    }
}

} // namespace vone::core
