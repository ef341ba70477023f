// The HTTP side of the LAN media server: what one start hands to its threads, the accept loop and the
// handler of one connection.
#pragma once

#include "core/connection_counter.h"
#include "core/connection_gate.h"
#include "core/unique_fd.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vone::lan {

// Requests served at once, and per client address; further ones wait for a place within their
// request deadline.
inline constexpr std::size_t DLNA_CONNECTION_LIMIT = 64;
inline constexpr std::size_t DLNA_CONNECTIONS_PER_CLIENT = 8;
// ffmpeg runs at once for the transcode route; beyond it the route answers 503.
inline constexpr std::size_t DLNA_TRANSCODE_LIMIT = 3;
// A request head may hold this many bytes, and a Browse body this many.
inline constexpr std::size_t DLNA_HEAD_LIMIT = 8192;
inline constexpr std::size_t DLNA_BODY_LIMIT = 64 * 1024;
// Head and body must have arrived within this time of the connection's acceptance.
inline constexpr std::chrono::milliseconds DLNA_REQUEST_DEADLINE { 10'000 };
// How long the accept loop waits for a connection before it looks at the running flag again.
inline constexpr std::chrono::milliseconds DLNA_ACCEPT_POLL { 60 };
inline constexpr core::GateLimits DLNA_GATE { .head_limit = DLNA_HEAD_LIMIT, .head_deadline = DLNA_REQUEST_DEADLINE,
    .waiting = 1024, .waiting_per_address = 32, .serving = DLNA_CONNECTION_LIMIT,
    .serving_per_address = DLNA_CONNECTIONS_PER_CLIENT, .tick = DLNA_ACCEPT_POLL };

using RunningFlag = std::shared_ptr<std::atomic<bool>>;

// What one start of the server hands to its threads: their own copies of the LAN address, the port
// and the device UUID, the start's running flag and the bounds on what its threads serve.
struct DlnaServerContext {
    DlnaServerContext(std::string lan_ip, std::uint16_t port, std::string device_uuid, RunningFlag running)
        : lan_ip(std::move(lan_ip))
        , port(port)
        , device_uuid(std::move(device_uuid))
        , running(std::move(running))
    {
    }

    std::string const lan_ip;
    std::uint16_t const port;
    std::string const device_uuid;
    RunningFlag const running;
    core::ConnectionCounter transcodes { DLNA_TRANSCODE_LIMIT };
};

// ffmpeg's arguments (without the program) to transcode one item for a television.
std::vector<std::string> dlna_transcode_arguments(std::string const& path);

// Serves the one request of a connection whose head has arrived, and closes the connection.
void dlna_handle_http(core::Arrival arrival, std::shared_ptr<DlnaServerContext> context);

// Accepts connections on the listener and reads their heads, each request then served on a thread of
// its own, until the context's running flag is cleared or accepting fails for another reason than a
// passing one; then closes the listener. Senders outside the local networks are closed unanswered.
void dlna_http_accept_loop(UniqueFd listener, std::shared_ptr<DlnaServerContext> context);

} // namespace vone::lan
