// The font cache: the folder of downloaded font files, named after each family's slug, and the
// reading of those files into the faces handed to the pages.
#pragma once

#include "core/json_decode.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vone::docs {

// One of the three files a family may have in the cache.
struct FontFaceSlot {
    std::string_view name;   // "400", "700" or "400i": the end of the file's stem
    std::string_view weight; // CSS weight handed to the page
    std::string_view style;  // CSS style handed to the page
};

// In the order in which faces are read and returned.
inline constexpr std::array<FontFaceSlot, 3> FONT_FACE_SLOTS { {
    { "400", "400", "normal" },
    { "700", "700", "normal" },
    { "400i", "400", "italic" },
} };

// A file of this many bytes or fewer is not taken for a font (an error page, an empty answer).
inline constexpr std::size_t FONT_FILE_SIZE_FLOOR = 256;

// One cached font file, as the page loads it.
struct FontFace {
    std::string family;           // the family whose files were read
    std::string requested_family; // the family the caller asked for (differs for a look-alike)
    std::string weight;
    std::string style;
    std::string format;           // always "truetype"
    std::string data_base64;      // the whole file, standard Base64 with padding
};
void to_json(core::OrderedJson& j, FontFace const& face);

// The cache stem of a family name: trimmed of Unicode white space, ASCII letters lower-cased, and
// every character other than [a-z0-9] replaced by one "_". The result can never leave the cache
// folder, whatever the name holds.
std::string font_slug(std::string_view name);

// The name of a slot's file for a family slug: "open_sans_400i.ttf".
std::string font_file_name(std::string_view slug, FontFaceSlot const& slot);

// The "fonts" folder of the application data folder, created (with its parents) when missing.
std::string font_cache_dir();

// The cached faces of a family in slot order; files that cannot be read or are no bigger than
// FONT_FILE_SIZE_FLOOR are skipped. Never fails: an empty list when nothing is usable.
std::vector<FontFace> read_cached_font_faces(std::string_view family, std::string_view requested_family);

} // namespace vone::docs
