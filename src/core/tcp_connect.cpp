/*
 * Opens one TCP connection by trying each resolved address of a host in turn. tcp_connect resolves
 * the name, makes a non-blocking close-on-exec socket for each address and hands it to
 * connect_within. connect_within either connects at once or waits on poll, then reads the outcome
 * from SO_ERROR. time_left turns the overall deadline into a budget for each address, so that a
 * late address gets only the time that remains.
 */
#include "core/tcp_connect.h"

#include "core/c_handle.h"
#include "core/sys.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>

namespace vone::core {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using AddrInfoPtr = CHandle<addrinfo, freeaddrinfo>;

std::optional<milliseconds> time_left(Clock::time_point until)
{
    // The no-deadline case returns the largest duration, so std::min in tcp_connect always picks
    // per_address.
    if (until == Clock::time_point::max())
        return milliseconds::max();
    // Rounding up means 0.3 ms left counts as 1 ms rather than as expired.
    auto const left = std::chrono::ceil<milliseconds>(until - Clock::now());
    if (left <= 0ms)
        return std::nullopt;
    return left;
}

// Connects a non-blocking socket within the given time, then makes it blocking again (the reads
// and writes rely on the socket time-outs). Returns 0 or the errno of the failure.
int connect_within(int fd, addrinfo const& address, milliseconds timeout)
{
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        // After EINTR the connect still goes on in the background, so it is awaited like
        // EINPROGRESS.
        if (errno != EINPROGRESS && errno != EINTR)
            return errno;
        auto const until = Clock::now() + timeout;
        for (;;) {
            auto const left = time_left(until);
            if (!left)
                return ETIMEDOUT;
            pollfd entry { fd, POLLOUT, 0 };
            // poll takes an int, so waits are capped at 2^30 ms.
            int const ready = ::poll(&entry, 1, static_cast<int>(std::min<milliseconds::rep>(left->count(), 1 << 30)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return errno;
            if (ready == 0)
                return ETIMEDOUT;
            break;
        }
        // Writability only says the attempt ended; SO_ERROR tells whether it succeeded (0) or why
        // it failed.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        if (error != 0)
            return error;
    }
    // This runs for both an immediate success and a waited one.
    int const flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

} // namespace

std::string resolution_error_text(int gai_error)
{
    return std::string("failed to lookup address information: ") + gai_strerror(gai_error);
}

Result<UniqueFd> tcp_connect(std::string const& host, std::uint16_t port, milliseconds per_address,
    Clock::time_point deadline)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    auto const service = std::to_string(port);
    if (int const rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        // EAI_SYSTEM means the reason is in errno, not in the resolver's codes.
        if (rc == EAI_SYSTEM)
            return sys::os_error(errno);
        return Error { resolution_error_text(rc) };
    }
    AddrInfoPtr const addresses(list);

    // This is reported only when no address was tried at all.
    int last_error = EHOSTUNREACH;
    for (addrinfo const* address = addresses.get(); address; address = address->ai_next) {
        auto const left = time_left(deadline);
        if (!left)
            return sys::os_error(ETIMEDOUT);
        UniqueFd socket(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
            address->ai_protocol));
        if (!socket.valid()) {
            // A socket that cannot be made for one family is skipped, and its errno becomes the
            // reason.
            last_error = errno;
            continue;
        }
        // Each attempt gets the smaller of its own limit and what remains: with per_address 10000
        // ms and 3000 ms to the deadline, it waits 3000 ms.
        last_error = connect_within(socket.get(), *address, std::min(per_address, *left));
        if (last_error == 0)
            return socket;
    }
    return sys::os_error(last_error);
}

} // namespace vone::core
