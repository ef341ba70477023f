/*
 * Wraps POSIX sockets for the small local HTTP servers. listen_tcp and local_port set up a
 * listener, accept_connection and prepare_connection take each client, read_head and send_all
 * carry the request head and the answer, and graceful_close ends the connection. Interrupted calls
 * (EINTR) are retried throughout, and other failures come back as the system error through
 * sys::os_error. read_head and graceful_close wait through wait_readable, which polls against an
 * absolute steady-clock time, so successive waits share one deadline instead of each starting
 * afresh.
 */
#include "http_socket.h"

#include "sys.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace vone::core {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so 0.3 ms left polls for 1 ms instead of 0 and does not spin; a time already past
// gives 0, and poll then returns at once.
int remaining_ms(Clock::time_point until)
{
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until socket is readable or until; false when the time ran out first.
Result<bool> wait_readable(int socket, Clock::time_point until)
{
    // After EINTR the remaining time is computed again, so signals cannot stretch the wait beyond
    // until.
    for (;;) {
        pollfd entry { socket, POLLIN, 0 };
        int const ready = ::poll(&entry, 1, remaining_ms(until));
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return sys::os_error(errno);
    }
}

} // namespace

Result<UniqueFd> listen_tcp(std::string const& host, std::uint16_t port, int backlog)
{
    sockaddr_storage address {};
    socklen_t length = 0;
    int family = AF_INET;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    // The host must be a numeric literal, tried as IPv4 first and then as IPv6; a name such as
    // "localhost" is not resolved and fails with EINVAL.
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        family = AF_INET6;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        return sys::os_error(EINVAL);
    }
    UniqueFd listener(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid())
        return sys::os_error(errno);
    int const on = 1;
    if (::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return sys::os_error(errno);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        return sys::os_error(errno);
    if (::listen(listener.get(), backlog) != 0)
        return sys::os_error(errno);
    return listener;
}

Result<std::uint16_t> local_port(int listener)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return sys::os_error(errno);
    // The port is read from whichever family was bound, which is how a listener opened on port 0
    // learns the port the system chose.
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return sys::os_error(EAFNOSUPPORT);
}

Result<UniqueFd> accept_connection(int listener)
{
    for (;;) {
        // SOCK_CLOEXEC is set in the same call as the accept, leaving no moment in which a child
        // process could inherit the socket.
        int const fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return UniqueFd(fd);
        if (errno != EINTR)
            return sys::os_error(errno);
    }
}

void prepare_connection(int socket)
{
    int const on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

Result<void> send_all(int socket, std::string_view bytes, More more)
{
    // MSG_NOSIGNAL makes a vanished peer come back as EPIPE instead of killing the process with
    // SIGPIPE.
    int const flags = MSG_NOSIGNAL | (more == More::Yes ? MSG_MORE : 0);
    while (!bytes.empty()) {
        auto const sent = ::send(socket, bytes.data(), bytes.size(), flags);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return sys::os_error(errno);
        }
        // A partial send only drops the bytes already sent, and the loop sends the rest.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

Result<ReceivedHead> read_head(int socket, std::size_t limit, std::chrono::milliseconds deadline, std::size_t read_size)
{
    static constexpr std::string_view END = "\r\n\r\n";
    auto const until = Clock::now() + deadline;
    std::string received;
    received.reserve(limit);
    char buffer[4096];
    while (received.size() < limit) {
        auto const ready = VONE_TRY(wait_readable(socket, until));
        if (!ready)
            break;
        // The read never overshoots the limit: with limit 4096 and 4000 bytes held, at most 96
        // bytes are asked for.
        auto const wanted = std::min({ sizeof buffer, read_size, limit - received.size() });
        auto const got = ::recv(socket, buffer, wanted, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return sys::os_error(errno);
        }
        if (got == 0)
            break;
        // Search from just before the new bytes, since the blank line may straddle two reads.
        auto const from = received.size() >= 3 ? received.size() - 3 : 0;
        received.append(buffer, static_cast<std::size_t>(got));
        if (auto const end = received.find(END, from); end != std::string::npos) {
            ReceivedHead result;
            // Body bytes that came in the same read are split off, so the head ends exactly at the
            // blank line.
            result.rest = received.substr(end + END.size());
            received.resize(end + END.size());
            result.head = std::move(received);
            result.complete = true;
            return result;
        }
    }
    // With nothing received, an elapsed deadline reports ETIMEDOUT, and a peer that closed reports
    // ECONNRESET; a limit of 0 skips the loop and also fails here.
    if (received.empty())
        return sys::os_error(Clock::now() >= until ? ETIMEDOUT : ECONNRESET);
    // A peer that stopped before the blank line, or wrote more than the limit, is judged on what came.
    ReceivedHead result;
    result.head = std::move(received);
    return result;
}

void graceful_close(UniqueFd socket)
{
    if (!socket.valid())
        return;
    // If the sending side cannot be shut down, there is nothing to drain for, and the function
    // returns at once.
    if (::shutdown(socket.get(), SHUT_WR) != 0)
        return;
    // One deadline covers the whole drain, however many reads it takes.
    auto const until = Clock::now() + CLOSE_DRAIN_DEADLINE;
    std::size_t drained = 0;
    char buffer[4096];
    while (drained < CLOSE_DRAIN_LIMIT) {
        auto const ready = wait_readable(socket.get(), until);
        // A poll error and an elapsed time both end the drain.
        if (!ready || !*ready)
            break;
        auto const got = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 means the peer has finished sending; a receive error also ends the drain.
        if (got <= 0)
            break;
        drained += static_cast<std::size_t>(got);
    }
}

} // namespace vone::core
