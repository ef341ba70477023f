// The download of a font family from the web-font services into the font cache.
#pragma once

#include "core/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::docs {

// The query value of a family name: trimmed of Unicode white space, each space turned into "+",
// ASCII letters, digits, "-" and "_" kept and every other character dropped ("Open Sans" gives
// "Open+Sans"). It is put in the request path as it stands, so nothing else may pass.
std::string font_query_value(std::string_view family);

// The file a stylesheet offers for one face slot. A slot is claimed by the first @font-face block
// that maps to it, even when that block names no usable file (path empty then): later blocks of the
// same slot are not used.
struct FontFileChoice {
    std::string_view slot; // "400", "700" or "400i"
    std::optional<std::string> path; // the request path on the file host, beginning with "/"
};

// The claimed slots of a stylesheet, in block order. Only URLs of the form
// "https://{file_host}/…" are taken: a stylesheet comes from the network and must not choose which
// host we connect to.
std::vector<FontFileChoice> parse_font_stylesheet(std::string_view stylesheet, std::string_view file_host);

// Fetches the stylesheet of a family from the stylesheet service, then the file of each claimed
// slot from the file service, and writes each file of more than FONT_FILE_SIZE_FLOOR bytes into the
// font cache (atomically, replacing the slot's file). Returns the number of files written, at least
// 1, or "Nom de police vide.", the stylesheet request's error, or
// "Police « {} » non disponible gratuitement.".
Result<unsigned> download_font_family(std::string_view family);

} // namespace vone::docs
