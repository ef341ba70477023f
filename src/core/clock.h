// Time stamps in the form stored records use.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vone::core {

using SystemTime = std::chrono::system_clock::time_point;

// RFC 3339 UTC text with the offset "+00:00" and the shortest of 9, 6 or 3 fraction digits that
// shows the time exactly (none when the nanoseconds are zero): "2026-12-14T09:59:05.012+00:00".
std::string rfc3339_utc(SystemTime time);

std::int64_t unix_millis(SystemTime time);

} // namespace vone::core
