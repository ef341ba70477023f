// The byte range a file server answers for a Range header value: the one rule set of every file route.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vone::core {

struct ByteRange {
    bool partial = false;    // 206 with Content-Range; otherwise 200 with the whole file
    std::uint64_t first = 0; // first byte sent
    std::uint64_t last = 0;  // last byte sent (0 for an empty file)
    std::uint64_t length = 0; // bytes sent: the Content-Length
};

// Resolves the trimmed value of a Range header against a file of size bytes. Only "bytes=" ranges
// count, and only the first of several. A start past the end is clamped to the last byte; an end past
// it too, an end that does not parse means the last byte, and an end before the start means the whole
// file. "bytes=-N" with N >= 1 is the last min(N, size) bytes, as HTTP defines it; "bytes=-0" is no
// usable range.
ByteRange resolve_byte_range(std::optional<std::string_view> range, std::uint64_t size);

} // namespace vone::core
