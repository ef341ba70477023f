// The text side of the local stream server: the request view taken from a received head, query
// parameters, the answer heads byte for byte and the URLs the commands hand to the pages.
#pragma once

#include "core/byte_range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::media {

struct StreamRequest {
    std::string method = "GET";
    std::string target = "/";
    std::optional<std::string> range;  // trimmed value of the last Range header
    std::optional<std::string> origin; // trimmed value of the last Origin header
};

// Reads the method and target from the first line and the Range and Origin headers from every later
// line (the name trimmed and compared in ASCII lower case, the last one kept). Invalid UTF-8 is
// replaced by U+FFFD first.
StreamRequest parse_stream_request(std::string_view head);

// The decoded value of a query parameter of the target, or the empty text.
std::string media_query_param(std::string_view target, std::string_view key);

// Each byte of the path that is an ASCII letter or digit, "-", "." or "_" stays; every other byte is
// written as "%" and two upper-case hexadecimal digits.
std::string encode_stream_path(std::string_view path);

enum class LiveMode { Audio, Full };

// "full" only for exactly that text; every other value is the audio mode.
LiveMode live_mode_from_text(std::string_view text);
std::string_view live_mode_text(LiveMode mode);

// The start time as it appears in a live URL and on ffmpeg's command line: three decimals.
std::string three_decimals(double seconds);

std::string stream_url(std::uint16_t port, std::string_view path, std::string_view token);
// A start time that is not greater than 0 (or not a number) is written as 0.000.
std::string live_url(std::uint16_t port, std::string_view path, double start_sec, std::string_view mode,
    std::string_view token);

// The answer heads, each ending with its blank line.
std::string file_head(core::ByteRange const& range, std::uint64_t size, std::string_view mime,
    std::string_view origin);
std::string preflight_head(std::string_view origin);
std::string forbidden_head(std::string_view origin);
std::string not_found_head(std::string_view origin);
std::string live_unavailable_head(std::string_view origin);
std::string live_failed_head(std::string_view origin);
std::string live_head(std::string_view origin);

} // namespace vone::media
