/*
 * Writes HTTP chunked transfer encoding. chunk_size_line formats a size, send_chunk frames one
 * chunk with it, and relay_chunked repeats poll, read and send_chunk until the source ends or
 * fails or the client leaves. The terminating chunk is never written here; the caller sends it.
 */
#include "chunked_relay.h"

#include "http_socket.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vone::core {

std::string chunk_size_line(std::size_t n)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string digits;
    // Digits come out least significant first and are inserted at the front: 300 gives C, then 2,
    // then 1, so "12C\r\n". The do-while makes 0 give "0".
    do {
        digits.insert(digits.begin(), DIGITS[n % 16]);
        n /= 16;
    } while (n != 0);
    return digits + "\r\n";
}

Result<void> send_chunk(int socket, std::string_view data)
{
    if (data.empty())
        return {};
    VONE_TRY_VOID(send_all(socket, chunk_size_line(data.size()), More::Yes));
    VONE_TRY_VOID(send_all(socket, data, More::Yes));
    return send_all(socket, "\r\n");
}

RelayEnd relay_chunked(int source, int client)
{
    std::array<char, CHUNK_LIMIT> buffer {};
    for (;;) {
        std::array<pollfd, 2> entries { pollfd { source, POLLIN, 0 }, pollfd { client, POLLIN | POLLRDHUP, 0 } };
        if (::poll(entries.data(), entries.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return RelayEnd::SourceFailed;
        }
        auto const client_events = entries[1].revents;
        // Hang-ups are checked before the source, so a departed client ends the relay even while
        // the source still has data.
        if (client_events & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL))
            return RelayEnd::ClientGone;
        if (client_events & POLLIN) {
            // MSG_DONTWAIT keeps a spurious readiness from blocking the relay; the bytes land in
            // the shared buffer and are dropped, since the next source read overwrites them before
            // anything is sent.
            auto const got = ::recv(client, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                return RelayEnd::ClientGone;
        }
        if (entries[0].revents == 0)
            continue;
        auto const got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return RelayEnd::SourceFailed;
        }
        // A read of 0 is the pipe's end, reported as SourceEnded so the caller can still close the
        // body with LAST_CHUNK.
        if (got == 0)
            return RelayEnd::SourceEnded;
        if (!send_chunk(client, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return RelayEnd::ClientGone;
    }
}

} // namespace vone::core
