#include "media_library.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/path_parts.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "core/unicode_lower.h"

#include <algorithm>
#include <dirent.h>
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

void dlna_scan_folder(std::string const& folder, std::string const& label, std::vector<MediaItem>& items,
    int depth)
{
    if (depth > SCAN_DEPTH_LIMIT || items.size() > SCAN_ITEM_LIMIT)
        return;
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir)
        return;
    while (dirent const* entry = ::readdir(dir.get())) {
        std::string_view const name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        auto const path = core::join_path(folder, name);
        auto const info = sys::stat(path);
        if (!info)
            continue;
        if (S_ISDIR(info->st_mode)) {
            dlna_scan_folder(path, label, items, depth + 1);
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

std::vector<MediaItem> dlna_scan_library(std::vector<std::string> const& folders)
{
    std::vector<MediaItem> items;
    for (auto const& folder : folders) {
        auto const info = sys::stat(folder);
        if (!info || !S_ISDIR(info->st_mode))
            continue;
        dlna_scan_folder(folder, dlna_folder_label(folder), items, 0);
    }
    sort_and_number(items);
    return items;
}

} // namespace vone::lan
