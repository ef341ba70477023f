// The pure side of the transfer server's HTTP: parsing a request head, the answer templates and the
// download name. Nothing here touches a socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::lan {

struct DropRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string path;
    std::string query;  // empty when the target has no "?"
    std::uint64_t content_length = 0;
    std::optional<std::string> host;   // the last Host line's value, trimmed
    std::optional<std::string> origin; // the last Origin line's value, trimmed
};

// Parses a complete request head (everything up to and including its blank line).
DropRequest parse_drop_request(std::string_view head);

// An unsigned decimal number with an optional leading "+": "+12" is 12; anything else, or a number
// beyond 64 bits, is 0.
std::uint64_t parse_drop_number(std::string_view text);

// The head of every answer but a download, with the fixed security lines.
std::string drop_response_head(std::string_view status, std::string_view content_type, std::size_t length);

// The head of a download: no frame, referrer or content policy lines.
std::string drop_download_head(std::uint64_t size, std::string_view file_name);

// The name in a download's Content-Disposition: the first 140 characters of name, with every
// character other than ASCII letters, digits, blank, "-", "." and "_" turned into "_".
std::string download_file_name(std::string_view name);

} // namespace vone::lan
