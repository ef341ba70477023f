/*
 * Lists the files beside an opened file whose extension is in a given set, for viewers that step
 * through a folder. list_siblings reads the folder once and keeps each regular file, following
 * links, whose extension as core::name_extension gives it is in the list. It sorts them by a
 * Unicode-lowercased name, then marks the opened file's position by an ASCII-lowercase comparison
 * of names. The image and media wrappers pass fixed extension tables; the media one lists the
 * folder twice, once for playable files and once for subtitles.
 */
#include "siblings.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <dirent.h>

namespace vone::tools {

namespace {

using DirPtr = CHandle<DIR, ::closedir>;

// Pairs the sort key with its entry so that each file's lowercased name is computed once, not in
// every comparison.
struct Sortable {
    std::string key;
    FileEntry entry;
};

} // namespace

void to_json(core::OrderedJson& j, SiblingListing const& listing)
{
    j = { { "dir", listing.dir }, { "files", listing.files }, { "index", listing.index } };
}

void to_json(core::OrderedJson& j, SiblingMediaListing const& listing)
{
    j = { { "dir", listing.dir }, { "files", listing.files }, { "index", listing.index },
        { "subtitles", listing.subtitles } };
}

SiblingListing list_siblings(std::string_view file_path, std::span<std::string_view const> extensions)
{
    SiblingListing listing;
    auto const parent = core::folder_of_path(file_path);
    // When no folder can be taken from the path, the listing comes back with an empty dir, no
    // files and index -1.
    if (!parent)
        return listing;
    listing.dir = core::to_lossy_utf8(*parent);

    std::optional<std::string> target;
    // A name that is not valid UTF-8 gets no target, so index stays -1 even when that file is
    // listed.
    if (auto name = core::final_name_of_path(file_path); name && core::is_valid_utf8(*name))
        target = core::ascii_lower(*name);

    std::vector<Sortable> found;
    // An empty parent (a bare file name) is not read as the working folder: it names no folder.
    DirPtr dir(parent->empty() ? nullptr : ::opendir(parent->c_str()));
    while (dir) {
        auto const* item = ::readdir(dir.get());
        if (!item)
            break;
        std::string_view const name = item->d_name;
        if (name == "." || name == "..")
            continue;
        std::string const full = core::join_path(*parent, name);
        // stat follows links, so a link to a regular file is kept and a link to a folder or a
        // broken link is skipped.
        auto const target_stat = sys::stat(full);
        if (!target_stat || !S_ISREG(target_stat->st_mode))
            continue;
        auto const ext = core::name_extension(name);
        if (!ext || std::find(extensions.begin(), extensions.end(), *ext) == extensions.end())
            continue;
        auto const own = sys::lstat(full);
        FileEntry entry { core::to_lossy_utf8(full), core::to_lossy_utf8(name), *ext,
            own ? static_cast<std::uint64_t>(own->st_size) : 0 };
        found.push_back({ core::unicode_lower(entry.name), std::move(entry) });
    }
    // Stable, so names whose lowercased keys are equal, such as "A.png" and "a.png", keep the
    // order readdir gave them.
    std::stable_sort(found.begin(), found.end(), [](Sortable const& a, Sortable const& b) { return a.key < b.key; });

    for (auto& item : found) {
        // Only the first match sets index, so of two names equal without case the earlier one in
        // sorted order wins; index is a position in files.
        if (listing.index < 0 && target && core::ascii_lower(item.entry.name) == *target)
            listing.index = static_cast<std::int64_t>(listing.files.size());
        listing.files.push_back(std::move(item.entry));
    }
    return listing;
}

SiblingListing list_sibling_images(std::string_view file_path)
{
    return list_siblings(file_path, SIBLING_IMAGE_EXTENSIONS);
}

SiblingMediaListing list_sibling_media(std::string_view file_path)
{
    auto media = list_siblings(file_path, SIBLING_MEDIA_EXTENSIONS);
    auto subtitles = list_siblings(file_path, SIBLING_SUBTITLE_EXTENSIONS);
    // The index belongs to the media files only; the subtitle listing's own index is dropped.
    return { std::move(media.dir), std::move(media.files), media.index, std::move(subtitles.files) };
}

} // namespace vone::tools
