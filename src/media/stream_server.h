// The local stream server: an HTTP/1.1 server on 127.0.0.1 that serves media files by path, with byte
// ranges, to the pages' media elements, and hands "/live" requests to the live route.
#pragma once

#include "core/result.h"
#include "core/unique_fd.h"

#include <cstdint>

namespace vone::media {

// Connections served at once; one more is closed as soon as it is accepted. A player opens a new one
// at each seek, so this leaves ample room for a few players while keeping threads and ffmpeg runs bounded.
inline constexpr std::size_t MEDIA_SERVER_CONNECTION_LIMIT = 64;

// Starts the server on first use (listener on 127.0.0.1 with a port the system chooses, accept thread
// running until the process ends) and gives its port. A listener that cannot be made is an error with
// the system's text, and the next call tries again.
Result<std::uint16_t> media_server_start();

// Serves one connection and closes it: the answer to its single request.
void media_server_handle_connection(UniqueFd connection);

} // namespace vone::media
