// The socket half of the small HTTP servers on this machine's interfaces: listeners, accepted
// connections, whole sends, a bounded read of a request head and an orderly close.
#pragma once

#include "result.h"
#include "unique_fd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vone::core {

// A listening TCP socket on host (a numeric IPv4 or IPv6 address) and port (0 lets the system choose),
// close-on-exec and with SO_REUSEADDR, so a restarted program can take its port back at once.
Result<UniqueFd> listen_tcp(std::string const& host, std::uint16_t port, int backlog = 64);

// The port a listener was bound to.
Result<std::uint16_t> local_port(int listener);

// Waits for the next connection on listener; the new socket is close-on-exec.
Result<UniqueFd> accept_connection(int listener);

// Prepares an accepted connection: TCP keep-alive, so that a peer that vanished without a word is
// noticed in the end even when the server waits on it without a time limit, and no Nagle delay, since
// an answer's last small segment would otherwise wait for the peer's delayed acknowledgement.
void prepare_connection(int socket);

enum class More { No, Yes };

// Sends every byte, retrying interrupted and partial sends; a peer that went away is an error, never a
// SIGPIPE. More::Yes holds the bytes back until the next send, so that a head and the start of its body,
// or a chunk's size line and its data, leave in one segment.
Result<void> send_all(int socket, std::string_view bytes, More more = More::No);

inline constexpr std::size_t HEAD_LIMIT = 4096;
inline constexpr std::chrono::milliseconds HEAD_DEADLINE { 10'000 };

struct ReceivedHead {
    // The head up to and including the blank line; when the limit came first, everything received
    // (at most the limit) and complete stays false.
    std::string head;
    // Bytes that arrived after the blank line in the same reads (the start of a body).
    std::string rest;
    bool complete = false;
};

// Reads a request head: until "\r\n\r\n" has arrived, limit bytes have arrived, or the deadline has
// passed since the call. Only the bytes received count: a head split over several segments is whole
// again here. Fails when the peer closed before sending anything, when nothing usable arrived before
// the deadline, or on a receive error. Each receive asks for at most read_size bytes (at most 4096).
Result<ReceivedHead> read_head(int socket, std::size_t limit = HEAD_LIMIT,
    std::chrono::milliseconds deadline = HEAD_DEADLINE, std::size_t read_size = 4096);

inline constexpr std::size_t CLOSE_DRAIN_LIMIT = 64 * 1024;
inline constexpr std::chrono::milliseconds CLOSE_DRAIN_DEADLINE { 1000 };

// Ends a connection after an answer: shuts down our sending side, then reads and drops what the peer
// still sends (at most CLOSE_DRAIN_LIMIT bytes or CLOSE_DRAIN_DEADLINE) before closing. Closing a
// socket with unread bytes makes the system reset the connection, and a reset may destroy the end of
// the answer before the peer has read it.
void graceful_close(UniqueFd socket);

} // namespace vone::core
