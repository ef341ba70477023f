// The text side of the LAN media server's HTTP: the request view taken from a received head, the
// routes decided on the raw target, and the answer heads byte for byte.
#pragma once

#include "core/byte_range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::lan {

struct DlnaRequest {
    std::string method;                        // empty when the request line holds nothing
    std::string target = "/";
    std::optional<std::string> range;          // value of the last "Range:" line, trimmed
    std::optional<std::string> origin;         // value of the last "Origin:" line, trimmed
    std::optional<std::string> host;           // value of the last "Host:" line, trimmed
    std::optional<std::uint64_t> content_length;
};

// Reads the method and target from the first line (split on white space), and from every later line
// the Range, Origin, Host and Content-Length headers: a line counts when its ASCII lower case begins with
// the header name directly followed by ":" (so "Range :" is not a Range header). Invalid UTF-8 is
// replaced by U+FFFD first.
DlnaRequest parse_dlna_request(std::string_view head);

enum class DlnaRouteKind { Page, DeviceDescription, CdsDescription, Control, Playlist, Media, Transcode, NotFound };

struct DlnaRoute {
    DlnaRouteKind kind = DlnaRouteKind::NotFound;
    std::uint64_t id = 0; // for Media and Transcode
};

// An item id: an unsigned decimal integer with an optional leading "+", at most 64 bits.
std::optional<std::uint64_t> parse_dlna_item_id(std::string_view text);

// The route of a raw target (not percent-decoded): the page for "/" and "/?…", the documents for
// their exact targets, "/media/{id}" and "/transcode/{id}" with the id read up to the first "?".
DlnaRoute dlna_route(std::string_view target);

// The origin to allow in Access-Control-Allow-Origin: the request's own Origin when it is one of the
// front end's origins, else none (the line is then left out, so other web pages cannot read answers).
std::optional<std::string_view> dlna_allowed_origin(std::optional<std::string> const& origin);

// A fixed-length answer's head: status, Content-Type, Content-Length, the origin lines, Connection.
std::string dlna_response_head(std::string_view status, std::string_view content_type, std::uint64_t length,
    std::optional<std::string_view> origin);

// A file answer's head, 200 or 206 by the range.
std::string dlna_file_head(core::ByteRange const& range, std::uint64_t size, std::string_view mime,
    std::optional<std::string_view> origin);

// The head of a transcoded answer, sent in chunks.
std::string dlna_transcode_head(std::optional<std::string_view> origin);

// The Range value the file route uses: one of at least 6 characters beginning with "bytes=".
std::optional<std::string_view> usable_range(std::optional<std::string> const& range);

} // namespace vone::lan
