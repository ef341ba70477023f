/*
 * Decides which font a page should use for a requested name, trying each source in turn: the
 * cache, the system font folders, a download, and then a look-alike from FONT_FALLBACK_MAP (cached
 * first, then downloaded). Each step returns a FontEnsureResult whose status names the step that
 * succeeded. Faces are filled only for the cache, download and look-alike outcomes; a "system"
 * answer carries none.
 */
#include "font_resolution.h"

#include "font_download.h"
#include "unicode_text.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>

namespace vone::docs {

namespace {

using core::ascii_lower;

using DirPtr = CHandle<DIR, closedir>;

constexpr std::array<std::string_view, 3> FONT_FILE_ENDINGS { ".ttf", ".otf", ".ttc" };

std::string without(std::string text, std::string_view removed)
{
    text.erase(std::remove_if(text.begin(), text.end(), [&](char c) { return removed.find(c) != removed.npos; }),
        text.end());
    return text;
}

bool names_font(std::string_view entry_name, std::string_view key)
{
    // Spaces, hyphens and underscores are dropped from the entry name, so the key "opensans"
    // matches "OpenSans-Bold.ttf" as "opensansbold.ttf". Any prefix match counts, so "arial" also
    // matches "Arial Narrow.ttf".
    std::string const name = without(ascii_lower(core::to_lossy_utf8(entry_name)), " -_");
    return name.starts_with(key)
        && std::any_of(FONT_FILE_ENDINGS.begin(), FONT_FILE_ENDINGS.end(),
            [&](auto ending) { return name.ends_with(ending); });
}

// Only the entries directly inside each folder are looked at; their kind is not checked.
bool is_installed(std::string_view name, std::vector<std::string> const& folders)
{
    std::string const key = without(ascii_lower(name), " ");
    for (auto const& folder : folders) {
        DirPtr dir(opendir(folder.c_str()));
        if (!dir)
            continue;
        while (dirent const* entry = readdir(dir.get())) {
            if (names_font(entry->d_name, key))
                return true;
        }
    }
    return false;
}

FontEnsureResult answer(std::string requested, std::string resolved, std::string_view status,
    std::vector<FontFace> faces = {})
{
    return { std::move(requested), std::move(resolved), std::string(status), std::move(faces) };
}

} // namespace

void to_json(core::OrderedJson& j, FontEnsureResult const& result)
{
    j = core::OrderedJson::object();
    j["requested"] = result.requested;
    j["resolved"] = result.resolved;
    j["status"] = result.status;
    j["faces"] = result.faces;
}

std::vector<std::string> system_font_folders()
{
    std::vector<std::string> folders { "/usr/share/fonts" };
    // When HOME is unset or empty, only the shared folder is searched.
    if (char const* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.local/share/fonts");
    return folders;
}

FontEnsureResult ensure_font(std::string_view name, std::vector<std::string> const& system_folders)
{
    // A name that is empty or only white space is unavailable at once, with empty requested and
    // resolved names.
    std::string const n = trim_white_space(name);
    if (n.empty())
        return answer("", "", "unavailable");

    if (auto faces = read_cached_font_faces(n, n); !faces.empty())
        return answer(n, n, "cached", std::move(faces));

    if (is_installed(n, system_folders))
        return answer(n, n, "system");

    // Only success matters here: whatever went wrong, the look-alike is tried next.
    if (download_font_family(n)) {
        // The download's count of saved files is not used. Success is judged by what the cache now
        // yields for the name.
        if (auto faces = read_cached_font_faces(n, n); !faces.empty())
            return answer(n, n, "downloaded", std::move(faces));
    }

    // The look-alike is looked up by the lower-cased trimmed name. A miss gives unavailable with
    // an empty resolved name.
    std::string const key = ascii_lower(n);
    auto const fallback = std::find_if(FONT_FALLBACK_MAP.begin(), FONT_FALLBACK_MAP.end(),
        [&](auto const& row) { return row.first == key; });
    if (fallback == FONT_FALLBACK_MAP.end())
        return answer(n, "", "unavailable");
    std::string const target(fallback->second);
    // Faces of the look-alike are read with the target as family and the requested name as
    // requested_family.
    if (auto faces = read_cached_font_faces(target, n); !faces.empty())
        return answer(n, target, "fallback", std::move(faces));
    if (download_font_family(target)) {
        if (auto faces = read_cached_font_faces(target, n); !faces.empty())
            return answer(n, target, "fallback", std::move(faces));
    }
    return answer(n, "", "unavailable");
}

} // namespace vone::docs
