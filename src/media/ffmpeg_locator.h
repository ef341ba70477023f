// Finds the ffmpeg program that every media job starts.
#pragma once

#include "core/result.h"

#include <optional>
#include <string>

namespace vone::media {

// The ffmpeg to start, searched afresh on every call: "ffmpeg" beside the running program, then in its
// "libs" folder, then in the "bin" folder of the application data folder (created on the way, so a user
// knows where to drop a build), then the bare word "ffmpeg" when running "ffmpeg -version" from PATH
// succeeds. Paths are returned as text, with bytes that are not UTF-8 replaced. Nothing when none is
// found; it never fails.
std::optional<std::string> locate_ffmpeg();

// The ffmpeg a job starts, or the bare code "FFMPEG_MISSING" when there is none.
Result<std::string> require_ffmpeg();

} // namespace vone::media
