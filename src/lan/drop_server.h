// Starting and stopping the transfer server: the port walk, the PIN of each start, the accept loop and
// its connection threads.
#pragma once

#include "drop_handler.h"
#include "drop_records.h"

#include "core/connection_gate.h"
#include "core/result.h"

#include <cstdint>
#include <string>

namespace vone::lan {

// Requests served at once, and per client address; further ones wait for a place within their head
// deadline. A phone that uploads several files sends them one after the other.
inline constexpr std::size_t DROP_CONNECTION_LIMIT = 64;
inline constexpr std::size_t DROP_CONNECTIONS_PER_CLIENT = 8;
inline constexpr core::GateLimits DROP_GATE { .head_limit = DROP_HEAD_LIMIT, .head_deadline = core::HEAD_DEADLINE,
    .waiting = 1024, .waiting_per_address = 32, .serving = DROP_CONNECTION_LIMIT,
    .serving_per_address = DROP_CONNECTIONS_PER_CLIENT, .tick = std::chrono::milliseconds(80) };

// The ports a start tries, first and last included: the port asked for when it is 1024 or more, else
// 8098, up to 15 above the lesser of that port and 65520.
struct PortWalk {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};
PortWalk drop_port_walk(std::uint16_t asked);

// The body of drop_start. While running it changes nothing and returns the status; otherwise it binds
// the first free port of the walk on every IPv4 interface, draws a new six-digit PIN and starts the
// accept loop. Error: "Aucun port réseau disponible pour Velmarix Drop."
Result<QuickDropStatus> start_quick_drop(std::uint16_t port);

// The body of drop_stop: clears the running flag of the current start; its accept loop ends within
// 80 ms and connections not yet served are closed unanswered.
QuickDropStatus stop_quick_drop();

// Serves the request of a connection whose head has arrived, when its start's flag is still running,
// then closes the connection.
void quick_drop_connection_thread(core::Arrival arrival, bool running);

} // namespace vone::lan
