/*
 * Starts and stops the phone transfer server. start_quick_drop binds the first free port of
 * drop_port_walk, then records a fresh running flag, the port and a new PIN in the shared state.
 * It then detaches a thread that runs the connection gate. The gate admits only LAN senders and
 * passes each arrived head to quick_drop_connection_thread, which serves it only if the flag is
 * still set. Stopping only clears the flag.
 */
#include "drop_server.h"

#include "drop_handler.h"
#include "drop_pin.h"
#include "drop_state.h"
#include "drop_texts.h"
#include "lan_peer_filter.h"

#include "core/http_socket.h"
#include "core/sys.h"

#include <algorithm>
#include <fcntl.h>
#include <system_error>
#include <thread>

namespace vone::lan {

namespace {

void quick_drop_accept_loop(UniqueFd listener, RunningFlag running)
{
    core::GateHooks hooks;
    // Phones on the local network only: a sender from the open internet is closed unanswered.
    hooks.admit = [](sockaddr const* peer) { return is_lan_sender(peer); };
    // The flag is read when the head has arrived, so after a stop the connection is closed
    // unanswered.
    hooks.serve = [running](core::Arrival arrival) { quick_drop_connection_thread(std::move(arrival), running->load()); };
    hooks.keep_running = [running] { return running->load(); };
    core::run_connection_gate(std::move(listener), DROP_GATE, std::move(hooks));
}

} // namespace

PortWalk drop_port_walk(std::uint16_t asked)
{
    // Asked 80 gives 8098..8113. Asked 65530 gives 65530..65535, because the min caps the base at
    // 65520 and 65520 + 15 is 65535, so last cannot overflow.
    std::uint16_t const first = asked >= 1024 ? asked : DEFAULT_DROP_PORT;
    return { first, static_cast<std::uint16_t>(std::min<std::uint16_t>(first, 65520) + 15) };
}

Result<QuickDropStatus> start_quick_drop(std::uint16_t port)
{
    {
        std::lock_guard lock(quick_drop_state_lock());
        auto const& state = quick_drop_state();
        // A running server is reported as it is, keeping its port and PIN.
        if (state.running && state.running->load())
            return quick_drop_snapshot(state);
    }
    auto const walk = drop_port_walk(port);
    UniqueFd listener;
    std::uint16_t bound = 0;
    // The counter is 32-bit so that candidate can pass a last of 65535 and end the loop instead of
    // wrapping to 0.
    for (std::uint32_t candidate = walk.first; candidate <= walk.last; ++candidate) {
        auto attempt = core::listen_tcp("0.0.0.0", static_cast<std::uint16_t>(candidate), core::GATE_LISTEN_BACKLOG);
        if (attempt) {
            listener = std::move(attempt).value();
            bound = static_cast<std::uint16_t>(candidate);
            break;
        }
    }
    if (!listener.valid())
        return Error { std::string(drop_texts::NO_FREE_PORT) };
    // The listener is made non-blocking before the gate receives it. If fcntl fails, the listener
    // stays blocking and nothing is reported.
    if (int const flags = ::fcntl(listener.get(), F_GETFL); flags >= 0)
        (void)::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK);

    // The PIN, flag and inbox folder are prepared before the lock is taken, so folder creation
    // does not hold it.
    auto pin = draw_pin(START_PIN_LOW, START_PIN_HIGH);
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto inbox = quick_drop_inbox_dir();
    {
        std::lock_guard lock(quick_drop_state_lock());
        auto& state = quick_drop_state();
        // Clearing the previous flag stops the older accept loop, since each loop holds its own
        // shared flag.
        if (state.running)
            state.running->store(false);
        state.running = running;
        state.port = bound;
        state.pin = std::move(pin);
        // Numbering each start lets replace_spent_pin ignore a spent PIN that belongs to an
        // earlier start.
        ++state.starts;
        state.pin_replaced = false;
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

void quick_drop_connection_thread(core::Arrival arrival, bool running)
{
    if (!running)
        return; // closed without answering
    (void)handle_quick_drop_request(arrival.connection.get(), arrival.head, arrival.peer);
    core::graceful_close(std::move(arrival.connection));
}

} // namespace vone::lan
