/*
 * Maps a font family name to a slug and to file names in the cache folder, and reads the files
 * found there into FontFace records carrying Base64 data, which can be turned into JSON.
 * read_cached_font_faces builds each path from font_cache_dir, font_slug and font_file_name. Any
 * other code that reads or writes the cache must build names the same way, or it will not find
 * these files.
 */
#include "font_cache.h"

#include "unicode_text.h"

#include "core/base64.h"
#include "core/store.h"
#include "core/sys.h"

namespace vone::docs {

namespace {

constexpr mode_t CACHE_FOLDER_MODE = 0777; // narrowed by the process's file-creation mask

bool is_ascii_letter_or_digit(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

} // namespace

void to_json(core::OrderedJson& j, FontFace const& face)
{
    j = core::OrderedJson::object();
    j["family"] = face.family;
    j["requestedFamily"] = face.requested_family;
    j["weight"] = face.weight;
    j["style"] = face.style;
    j["format"] = face.format;
    j["data_base64"] = face.data_base64;
}

std::string font_slug(std::string_view name)
{
    std::string slug;
    // Each code point yields exactly one character, so "Open Sans" gives "open_sans" and "Café"
    // gives "caf_".
    for (char32_t c : utf8_code_points(trim_white_space(name))) {
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        slug += is_ascii_letter_or_digit(c) ? static_cast<char>(c) : '_';
    }
    return slug;
}

std::string font_file_name(std::string_view slug, FontFaceSlot const& slot)
{
    return std::string(slug) + "_" + std::string(slot.name) + ".ttf";
}

std::string font_cache_dir()
{
    std::string const folder = core::app_data_dir() + "/fonts";
    // Made on every call, so that a folder removed while the program runs comes back. A failure
    // leaves the folder missing, and the readers below then simply find nothing.
    (void)sys::make_dirs(folder, CACHE_FOLDER_MODE);
    return folder;
}

std::vector<FontFace> read_cached_font_faces(std::string_view family, std::string_view requested_family)
{
    std::string const slug = font_slug(family);
    std::string const folder = font_cache_dir();
    std::vector<FontFace> faces;
    for (auto const& slot : FONT_FACE_SLOTS) {
        auto bytes = sys::read_file(folder + "/" + font_file_name(slug, slot));
        // A missing file and a file of FONT_FILE_SIZE_FLOOR bytes or fewer are both skipped. A
        // family may therefore come back with fewer than three faces, or with none.
        if (!bytes || bytes->size() <= FONT_FILE_SIZE_FLOOR)
            continue;
        faces.push_back(FontFace {
            .family = std::string(family),
            .requested_family = std::string(requested_family),
            .weight = std::string(slot.weight),
            .style = std::string(slot.style),
            .format = "truetype",
            .data_base64 = core::base64_encode(*bytes),
        });
    }
    return faces;
}

} // namespace vone::docs
