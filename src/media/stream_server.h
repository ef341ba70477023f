// The local stream server: an HTTP/1.1 server on 127.0.0.1 that serves media files by path, with byte
// ranges, to the pages' media elements, and hands "/live" requests to the live route.
#pragma once

#include "core/connection_gate.h"
#include "core/result.h"

#include <cstdint>

namespace vone::media {

// Requests served at once; further ones wait for a place within their head deadline. A player opens a
// new connection at each seek, so this leaves ample room for a few players while keeping threads and
// ffmpeg runs bounded. Every request of the pages comes from 127.0.0.1, so one address may use every
// serving place; connections that wait for their head are bounded per address, so that another local
// process cannot crowd the pages' own out.
inline constexpr std::size_t MEDIA_SERVER_CONNECTION_LIMIT = 64;
inline constexpr core::GateLimits MEDIA_SERVER_GATE { .head_limit = core::HEAD_LIMIT,
    .head_deadline = core::HEAD_DEADLINE, .waiting = 1024, .waiting_per_address = 64,
    .serving = MEDIA_SERVER_CONNECTION_LIMIT, .serving_per_address = MEDIA_SERVER_CONNECTION_LIMIT };

// Starts the server on first use (listener on 127.0.0.1 with a port the system chooses, accept thread
// running until the process ends) and gives its port. A listener that cannot be made is an error with
// the system's text, and the next call tries again.
Result<std::uint16_t> media_server_start();

// Serves the single request of a connection whose head has arrived, and closes the connection.
void media_server_handle_connection(core::Arrival arrival);

} // namespace vone::media
