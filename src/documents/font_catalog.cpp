/*
 * Turns the fixed catalogue into entries for the page and gathers the cached faces of its
 * families. Both functions only read the cache folder, through the names that font_cache builds,
 * and nothing is downloaded here.
 */
#include "font_catalog.h"

#include "core/sys.h"

#include <iterator>

namespace vone::docs {

void to_json(core::OrderedJson& j, FontCatalogEntry const& entry)
{
    j = core::OrderedJson::object();
    j["name"] = entry.name;
    j["category"] = entry.category;
    j["hint"] = entry.hint;
    j["cached"] = entry.cached;
}

std::vector<FontCatalogEntry> list_font_catalog()
{
    std::string const folder = font_cache_dir();
    std::vector<FontCatalogEntry> entries;
    entries.reserve(FONT_CATALOG.size());
    for (auto const& row : FONT_CATALOG) {
        // Only the slot-0 (400) file is checked, and only for existence. A family with just its
        // bold or italic file cached is reported as not cached.
        auto const regular = folder + "/" + font_file_name(font_slug(row.family), FONT_FACE_SLOTS[0]);
        entries.push_back(FontCatalogEntry {
            .name = std::string(row.family),
            .category = std::string(row.category),
            .hint = std::string(row.hint),
            .cached = sys::stat(regular).has_value(),
        });
    }
    return entries;
}

std::vector<FontFace> load_cached_fonts()
{
    std::vector<FontFace> faces;
    for (auto const& row : FONT_CATALOG) {
        auto family_faces = read_cached_font_faces(row.family, row.family);
        faces.insert(faces.end(), std::make_move_iterator(family_faces.begin()), std::make_move_iterator(family_faces.end()));
    }
    return faces;
}

} // namespace vone::docs
