// The live route of the local stream server: ffmpeg remuxes or transcodes a file from a start time
// into a fragmented MP4, relayed to the player as a chunked body while it works.
#pragma once

#include "stream_request.h"

#include "core/unique_fd.h"

#include <string>
#include <string_view>
#include <vector>

namespace vone::media {

// ffmpeg's arguments (without the program) for path from start_sec in mode. The input seek is left out
// at or below 0.1 s.
std::vector<std::string> live_stream_arguments(std::string const& path, LiveMode mode, double start_sec);

// Answers a live request on connection and closes it: 503 without ffmpeg, 404 when the file's metadata
// cannot be read, 500 when ffmpeg cannot start, else 200 and ffmpeg's output in chunks. ffmpeg ends
// with the stream, whichever side ends it first.
void serve_live_stream(UniqueFd connection, std::string const& path, LiveMode mode, std::string_view origin,
    double start_sec);

} // namespace vone::media
