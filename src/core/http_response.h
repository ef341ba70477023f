// Reading of a whole HTTP/1.1 response as http_get receives it: status check, head and body,
// chunked transfer coding. Pure functions without sockets, so they are tested on plain bytes.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::core {

// Returns the body of a complete response (everything the server sent before closing), decoded
// from chunks when the head announces "transfer-encoding: chunked"; or the error text the caller
// shows: "Réponse serveur invalide" without a blank line after the head, "Réponse serveur : {}"
// with the status line when the status code is not exactly 200.
Result<std::string> parse_http_response(std::string_view response);

// The data of a body sent in chunks. Framing that does not fit (no size line, a size that is not a
// hexadecimal number, a chunk running past the end) ends the body quietly with the chunks read so
// far; the zero-size chunk ends it too, and trailers after it are ignored.
std::string decode_http_chunks(std::string_view body);

// Whether a status line is "HTTP/x.y 200" followed by the end of the line or a space: the status
// code exactly, never "200" found elsewhere in the line.
bool is_status_200(std::string_view status_line);

// A chunk-size field: hexadecimal digits with an optional leading "+". Empty, malformed or
// overflowing fields give nothing.
std::optional<std::uint64_t> parse_chunk_size(std::string_view text);

} // namespace vone::core
