/*
 * Builds the media library from a list of shared folders. dlna_scan_library resolves each folder
 * to its real path and gives all of them to one ScanBounds. It then calls dlna_scan_folder for
 * each folder, and the whole recursion shares that ScanBounds: its roots limit where links may
 * lead, and its set of entered folders stops loops and repeats across folders. A regular file is
 * kept only when media_name_extension and dlna_media_kind give it a kind. sort_and_number runs
 * last, so ids are set only once every folder has been scanned.
 */
#include "media_library.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/path_parts.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "core/unicode_lower.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <numeric>

namespace vone::lan {

namespace {

using DirHandle = CHandle<DIR, ::closedir>;

} // namespace

void to_json(core::OrderedJson& json, MediaItem const& item)
{
    json = core::OrderedJson { { "id", item.id }, { "name", item.name }, { "folder", item.folder },
        { "path", item.path }, { "kind", item.kind }, { "ext", item.ext }, { "size", item.size } };
}

std::optional<std::string_view> dlna_media_kind(std::string_view ext)
{
    // The rows of DLNA_MEDIA_KINDS pad their unused places with empty strings, so without this
    // check an empty extension would match a padded place.
    if (ext.empty())
        return std::nullopt;
    for (auto const& row : DLNA_MEDIA_KINDS) {
        if (std::find(row.extensions.begin(), row.extensions.end(), ext) != row.extensions.end())
            return row.kind;
    }
    return std::nullopt;
}

std::optional<std::string> media_name_extension(std::string_view name)
{
    auto const dot = name.rfind('.');
    // A dot at position 0 marks a hidden name such as ".mp4", which has no extension. "clip.MP4"
    // gives "mp4", and "clip." gives an empty extension that dlna_media_kind refuses.
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    auto const ext = name.substr(dot + 1);
    if (!core::is_valid_utf8(ext))
        return std::nullopt;
    return core::ascii_lower(ext);
}

std::string dlna_folder_label(std::string const& folder)
{
    if (auto const name = core::final_name_of_path(folder); name && !name->empty() && core::is_valid_utf8(*name))
        return *name;
    return core::to_lossy_utf8(folder);
}

ScanBounds::ScanBounds(std::vector<std::string> roots)
    : m_roots(std::move(roots))
{
}

bool ScanBounds::contains(std::string_view real_path) const { return lies_under(real_path, m_roots); }

// Folders are told apart by device and inode, so one folder reached through two paths or links
// counts as the same.
bool ScanBounds::enter(struct stat const& folder) { return m_entered.emplace(folder.st_dev, folder.st_ino).second; }

bool lies_under(std::string_view real_path, std::span<std::string const> roots)
{
    for (auto const& root : roots) {
        if (real_path == root)
            return true;
        // The added slash keeps a root "/srv/a" from taking in "/srv/ab/x"; a root "/" already
        // ends with one.
        auto const prefix = root.ends_with('/') ? root : root + "/";
        if (real_path.starts_with(prefix))
            return true;
    }
    return false;
}

std::optional<std::string> real_path_of(std::string const& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

void dlna_scan_folder(std::string const& folder, std::string const& real_folder, std::string const& label,
    std::vector<MediaItem>& items, int depth, ScanBounds& bounds)
{
    // Top-level folders come in at depth 0, so depths 0 to SCAN_DEPTH_LIMIT are read. The item
    // count is checked only when a folder is entered, so a folder already being read adds all its
    // media files.
    if (depth > SCAN_DEPTH_LIMIT || items.size() > SCAN_ITEM_LIMIT)
        return;
    DirHandle dir(::opendir(folder.c_str()));
    struct stat opened {};
    // The identity comes from fstat on the opened handle, so the folder recorded is the one
    // actually being read; a folder entered before is skipped whole.
    if (!dir || ::fstat(::dirfd(dir.get()), &opened) != 0 || !bounds.enter(opened))
        return;
    while (dirent const* entry = ::readdir(dir.get())) {
        std::string_view const name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        auto const path = core::join_path(folder, name);
        // lstat does not follow links, so a link is seen here as a link and its target is checked
        // below.
        auto info = sys::lstat(path);
        if (!info)
            continue;
        // A name that is not a link lies where its folder does; a link is resolved and must stay in
        // a shared folder.
        auto real = core::join_path(real_folder, name);
        if (S_ISLNK(info->st_mode)) {
            auto resolved = real_path_of(path);
            if (!resolved || !bounds.contains(*resolved))
                continue;
            real = std::move(*resolved);
            // The target has passed the bounds check; stat now follows the link so the target's
            // type decides between folder and file.
            info = sys::stat(path);
            if (!info)
                continue;
        }
        if (S_ISDIR(info->st_mode)) {
            dlna_scan_folder(path, real, label, items, depth + 1, bounds);
            continue;
        }
        if (!S_ISREG(info->st_mode))
            continue;
        auto const ext = media_name_extension(name);
        if (!ext)
            continue;
        auto const kind = dlna_media_kind(*ext);
        if (!kind)
            continue;
        auto const again = sys::stat(path);
        MediaItem item;
        // A name that is not valid UTF-8 is left empty, while the path is kept in lossy form.
        item.name = core::is_valid_utf8(name) ? std::string(name) : std::string();
        item.folder = label;
        item.path = core::to_lossy_utf8(path);
        item.kind = std::string(*kind);
        item.ext = *ext;
        item.size = again ? static_cast<std::uint64_t>(again->st_size) : 0;
        items.push_back(std::move(item));
    }
}

void sort_and_number(std::vector<MediaItem>& items)
{
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (auto const& item : items)
        keys.push_back(core::unicode_lower(item.name));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    // std::string compares as unsigned bytes, which is the order the library is shown in.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<MediaItem> sorted;
    sorted.reserve(items.size());
    for (auto const index : order) {
        sorted.push_back(std::move(items[index]));
        sorted.back().id = sorted.size();
    }
    items = std::move(sorted);
}

ScannedLibrary dlna_scan_library(std::vector<std::string> const& folders)
{
    struct Shared {
        std::string const* folder;
        std::string real;
    };
    std::vector<Shared> shared;
    std::vector<std::string> roots;
    for (auto const& folder : folders) {
        auto const info = sys::stat(folder);
        auto real = real_path_of(folder);
        // A folder that cannot be stat-ed, is not a directory after following links, or has no
        // real path is left out of both the roots and the scan.
        if (!info || !S_ISDIR(info->st_mode) || !real)
            continue;
        roots.push_back(*real);
        shared.push_back({ &folder, std::move(*real) });
    }
    // All roots are known before any scan starts, so a link in the first folder may lead into a
    // later one.
    ScanBounds bounds(roots);
    std::vector<MediaItem> items;
    for (auto const& entry : shared)
        dlna_scan_folder(*entry.folder, entry.real, dlna_folder_label(*entry.folder), items, 0, bounds);
    sort_and_number(items);
    return { std::move(items), std::move(roots) };
}

} // namespace vone::lan
