// The door of the small HTTP servers: one thread accepts the connections and reads their request heads
// side by side, and a request gets a serving thread of its own only once its whole head has arrived. A
// slow or idle connection thus holds a descriptor and a small buffer, never a thread that a normal
// client needs.
#pragma once

#include "http_socket.h"
#include "unique_fd.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

struct sockaddr;

namespace vone::core {

struct GateLimits {
    // A head may hold this many bytes; it must have arrived within the deadline from acceptance.
    std::size_t head_limit = HEAD_LIMIT;
    std::chrono::milliseconds head_deadline = HEAD_DEADLINE;
    // Connections whose head is not yet whole (or whose request waits for a serving thread), in all
    // and per client address. A newcomer is always taken: at its address's bound the oldest waiting
    // connection of that address is closed, at the total bound the oldest of the address holding the
    // most. A normal client's head comes at once, so only the long waiting ones are ever closed. The
    // bounds are wide, since a waiting connection costs little and every one closed early comes back
    // at once from a hostile client, crowding the listener's queue.
    std::size_t waiting = 1024;
    std::size_t waiting_per_address = 32;
    // Requests served at once, each on its own thread, in all and per client address. A request
    // beyond either bound waits until a serving thread ends, for at most the head deadline again.
    std::size_t serving = 64;
    std::size_t serving_per_address = 8;
    // How often the running test is made when nothing happens.
    std::chrono::milliseconds tick { 50 };
};

// A request whose head has arrived, handed to its serving thread.
struct Arrival {
    UniqueFd connection; // blocking again, with keep-alive and without Nagle delay
    ReceivedHead head;   // complete false: the head limit came first, or the peer ended its side early
    std::string peer;    // the client's numeric address
    std::chrono::steady_clock::time_point accepted_at;
};

struct GateHooks {
    // Whether a newly accepted peer may be served at all; the others are closed unanswered. Empty:
    // every peer.
    std::function<bool(sockaddr const*)> admit;
    // Serves one request on its own thread and closes the connection (by dropping it).
    std::function<void(Arrival)> serve;
    // Looked at every tick; once false the gate ends. Empty: the gate runs for good.
    std::function<bool()> keep_running;
};

// Runs the gate on the calling thread until keep_running says no or accepting fails for another
// reason than a passing one; then closes the listener and every connection still waiting, unanswered.
// Requests already being served run on to their end. The listener must be a listening TCP socket.
// The first gate raises the process's soft limit on open descriptors towards its hard limit, since
// the usual 1024 would run out before the bounds on waiting connections.
void run_connection_gate(UniqueFd listener, GateLimits const& limits, GateHooks hooks);

// The listen queue of the servers behind a gate: room for a burst of connections, such as those a
// hostile client opens again when the gate closes them at their deadline.
inline constexpr int GATE_LISTEN_BACKLOG = 1024;

// The numeric text of an IPv4 or IPv6 socket address; "127.0.0.1" when it has none.
std::string peer_address_text(sockaddr const* address);

} // namespace vone::core
