#include "drop_server.h"

#include "client_slots.h"
#include "drop_handler.h"
#include "drop_pin.h"
#include "drop_state.h"
#include "drop_texts.h"
#include "lan_peer_filter.h"

#include "core/http_socket.h"
#include "core/sys.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace vone::lan {

namespace {

constexpr int ACCEPT_POLL_MS = 80;

ClientSlots& client_slots()
{
    static ClientSlots slots(DROP_CONNECTION_LIMIT, DROP_CONNECTIONS_PER_CLIENT);
    return slots;
}

std::string address_text(sockaddr_storage const& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        auto const& v4 = reinterpret_cast<sockaddr_in const&>(address);
        if (::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text))
            return text;
    } else if (address.ss_family == AF_INET6) {
        auto const& v6 = reinterpret_cast<sockaddr_in6 const&>(address);
        if (::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text))
            return text;
    }
    return "127.0.0.1";
}

// Failures of one waiting connection (it was reset before we took it, its network went away) or of a
// momentary shortage: the next connection may well be accepted, so the loop goes on.
bool is_passing_accept_failure(int error)
{
    switch (error) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EPERM:
        return true;
    default:
        return false;
    }
}

bool is_shortage(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

void quick_drop_accept_loop(UniqueFd listener, RunningFlag running)
{
    while (running->load()) {
        pollfd entry { listener.get(), POLLIN, 0 };
        int const ready = ::poll(&entry, 1, ACCEPT_POLL_MS);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0 || !running->load())
            continue;
        sockaddr_storage peer {};
        socklen_t peer_length = sizeof peer;
        UniqueFd connection(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_CLOEXEC));
        if (!connection.valid()) {
            int const error = errno;
            if (is_passing_accept_failure(error))
                continue;
            if (is_shortage(error)) {
                // The waiting connection stays ready: without a pause this loop would spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(ACCEPT_POLL_MS));
                continue;
            }
            break;
        }
        // Phones on the local network only: a sender from the open internet is closed unanswered.
        if (peer_length > 0 && !is_lan_sender(reinterpret_cast<sockaddr const*>(&peer)))
            continue;
        auto address = peer_length > 0 ? address_text(peer) : std::string("127.0.0.1");
        auto slot = client_slots().try_acquire(address);
        if (!slot)
            continue; // over a limit: closed at once
        try {
            std::thread([connection = std::move(connection), address = std::move(address), running,
                            slot = std::move(*slot)]() mutable {
                quick_drop_connection_thread(std::move(connection), std::move(address), running->load());
            }).detach();
        } catch (std::system_error const&) {
            // No thread for this one: the connection is closed and the server goes on.
        }
    }
}

} // namespace

PortWalk drop_port_walk(std::uint16_t asked)
{
    std::uint16_t const first = asked >= 1024 ? asked : DEFAULT_DROP_PORT;
    return { first, static_cast<std::uint16_t>(std::min<std::uint16_t>(first, 65520) + 15) };
}

Result<QuickDropStatus> start_quick_drop(std::uint16_t port)
{
    {
        std::lock_guard lock(quick_drop_state_lock());
        auto const& state = quick_drop_state();
        if (state.running && state.running->load())
            return quick_drop_snapshot(state);
    }
    auto const walk = drop_port_walk(port);
    UniqueFd listener;
    std::uint16_t bound = 0;
    for (std::uint32_t candidate = walk.first; candidate <= walk.last; ++candidate) {
        auto attempt = core::listen_tcp("0.0.0.0", static_cast<std::uint16_t>(candidate), 128);
        if (attempt) {
            listener = std::move(attempt).value();
            bound = static_cast<std::uint16_t>(candidate);
            break;
        }
    }
    if (!listener.valid())
        return Error { std::string(drop_texts::NO_FREE_PORT) };
    if (int const flags = ::fcntl(listener.get(), F_GETFL); flags >= 0)
        (void)::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK);

    auto pin = draw_pin(1000, 9999);
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto inbox = quick_drop_inbox_dir();
    {
        std::lock_guard lock(quick_drop_state_lock());
        auto& state = quick_drop_state();
        if (state.running)
            state.running->store(false);
        state.running = running;
        state.port = bound;
        state.pin = std::move(pin);
        state.inbox_dir = std::move(inbox);
    }
    try {
        std::thread(quick_drop_accept_loop, std::move(listener), running).detach();
    } catch (std::system_error const&) {
        running->store(false);
    }
    return quick_drop_status();
}

QuickDropStatus stop_quick_drop()
{
    std::lock_guard lock(quick_drop_state_lock());
    auto const& state = quick_drop_state();
    if (state.running)
        state.running->store(false);
    return quick_drop_snapshot(state);
}

void quick_drop_connection_thread(UniqueFd connection, std::string client_address, bool running)
{
    if (!running)
        return; // closed without reading or answering
    core::prepare_connection(connection.get());
    (void)handle_quick_drop_request(connection.get(), client_address);
    core::graceful_close(std::move(connection));
}

} // namespace vone::lan
