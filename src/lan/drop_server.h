// Starting and stopping the transfer server: the port walk, the PIN of each start, the accept loop and
// its connection threads.
#pragma once

#include "drop_records.h"

#include "core/result.h"
#include "core/unique_fd.h"

#include <cstdint>
#include <string>

namespace vone::lan {

inline constexpr std::size_t DROP_CONNECTION_LIMIT = 64;
inline constexpr std::size_t DROP_CONNECTIONS_PER_CLIENT = 8;

// The ports a start tries, first and last included: the port asked for when it is 1024 or more, else
// 8098, up to 15 above the lesser of that port and 65520.
struct PortWalk {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};
PortWalk drop_port_walk(std::uint16_t asked);

// The body of drop_start. While running it changes nothing and returns the status; otherwise it binds
// the first free port of the walk on every IPv4 interface, draws a new four-digit PIN and starts the
// accept loop. Error: "Aucun port réseau disponible pour Velmarix Drop."
Result<QuickDropStatus> start_quick_drop(std::uint16_t port);

// The body of drop_stop: clears the running flag of the current start; its accept loop ends within
// 80 ms and connections not yet served are closed unanswered.
QuickDropStatus stop_quick_drop();

// Serves one accepted connection of a start whose flag is running, then closes it.
void quick_drop_connection_thread(UniqueFd connection, std::string client_address, bool running);

} // namespace vone::lan
