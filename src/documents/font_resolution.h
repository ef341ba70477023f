// Where a font named by a document comes from: the cache, the installed fonts, a download, or a
// free look-alike family.
#pragma once

#include "font_cache.h"

#include "core/json_decode.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vone::docs {

struct FontEnsureResult {
    std::string requested; // the name as asked, trimmed
    std::string resolved;  // the family that will be used; empty when none
    std::string status;    // "cached", "system", "downloaded", "fallback" or "unavailable"
    std::vector<FontFace> faces;
};
void to_json(core::OrderedJson& j, FontEnsureResult const& result);

// Common proprietary fonts (lower-case names) and the free catalogue family that stands in for each.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 20> FONT_FALLBACK_MAP { {
    { "arial", "Arimo" },
    { "arial narrow", "Arimo" },
    { "helvetica", "Arimo" },
    { "helvetica neue", "Arimo" },
    { "times", "Tinos" },
    { "times new roman", "Tinos" },
    { "calibri", "Carlito" },
    { "calibri light", "Carlito" },
    { "cambria", "Caladea" },
    { "georgia", "Gelasio" },
    { "courier", "Cousine" },
    { "courier new", "Cousine" },
    { "verdana", "Open Sans" },
    { "tahoma", "Open Sans" },
    { "trebuchet ms", "Open Sans" },
    { "segoe ui", "Open Sans" },
    { "baskerville", "Libre Baskerville" },
    { "impact", "Oswald" },
    { "comic sans ms", "Caveat" },
    { "garamond", "EB Garamond" },
} };

// The folders of installed fonts, in search order: "/usr/share/fonts", then ".local/share/fonts" in
// the home folder when one is known.
std::vector<std::string> system_font_folders();

// Resolves a font name in this order: the cache, a file directly inside one of system_folders, a
// download, then the look-alike of FONT_FALLBACK_MAP (cached or downloaded). Never fails: every
// outcome is a status of the result.
FontEnsureResult ensure_font(std::string_view name, std::vector<std::string> const& system_folders);

} // namespace vone::docs
