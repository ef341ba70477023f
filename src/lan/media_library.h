// The media library of the LAN media server: the files of the shared folders that televisions and
// browsers may play, found by a bounded scan and numbered in name order.
#pragma once

#include "core/json_decode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace vone::lan {

struct MediaItem {
    std::uint64_t id = 0;  // position in the sorted library, from 1
    std::string name;      // the file name, empty when it is not valid UTF-8
    std::string folder;    // label of the shared folder the file was found in
    std::string path;      // full path, invalid UTF-8 replaced by U+FFFD
    std::string kind;      // "video", "audio" or "photo"
    std::string ext;       // the extension in ASCII lower case
    std::uint64_t size = 0;
};

void to_json(core::OrderedJson& json, MediaItem const& item);

struct MediaKindRow {
    std::string_view kind;
    std::array<std::string_view, 13> extensions; // unused places stay empty
};

// The extensions the library takes, by kind; files with any other extension are left out.
inline constexpr std::array<MediaKindRow, 3> DLNA_MEDIA_KINDS { {
    { "video", { "ts", "mp4", "mkv", "avi", "mov", "m4v", "wmv", "flv", "mpg", "ogv", "webm", "m2ts", "mpeg" } },
    { "audio", { "mp3", "wav", "ogg", "m4a", "aac", "wma", "flac", "opus" } },
    { "photo", { "jpg", "png", "gif", "bmp", "jpeg", "webp" } },
} };

// The scan descends at most this many levels below a shared folder.
inline constexpr int SCAN_DEPTH_LIMIT = 4;
// A folder is entered only while the library holds at most this many items.
inline constexpr std::size_t SCAN_ITEM_LIMIT = 2999;

// The kind of an extension already in ASCII lower case, or nothing.
std::optional<std::string_view> dlna_media_kind(std::string_view ext);

// The extension of a file name: the bytes after its last ".", unless that "." is the name's first
// character; nothing when there is none or it is not valid UTF-8. Lower-cased in ASCII.
std::optional<std::string> media_name_extension(std::string_view name);

// The label a shared folder's items carry: its final name component when there is one and it is
// valid UTF-8, otherwise the whole folder text ("/" is labelled "/").
std::string dlna_folder_label(std::string const& folder);

// The real paths of the shared folders and the real folders a scan has entered. The library holds
// only files whose real path lies in a shared folder, whatever links lead to them, and each real
// folder is entered once, so that a link loop or two links to one folder list nothing twice.
class ScanBounds {
public:
    explicit ScanBounds(std::vector<std::string> roots);

    std::vector<std::string> const& roots() const { return m_roots; }
    bool contains(std::string_view real_path) const;
    // Records an opened folder; false when it was entered before.
    bool enter(struct stat const& folder);

private:
    std::vector<std::string> m_roots;
    std::set<std::pair<dev_t, ino_t>> m_entered;
};

// Whether real_path is one of the roots or lies in one of them.
bool lies_under(std::string_view real_path, std::span<std::string const> roots);

// The real path of a path, links resolved; nothing when it cannot be resolved.
std::optional<std::string> real_path_of(std::string const& path);

// Adds the media files under one folder, whose real path is real_folder, to items, descending into
// subfolders (symbolic links followed while they stay within the bounds) until SCAN_DEPTH_LIMIT, and
// entering no folder once items holds more than SCAN_ITEM_LIMIT.
void dlna_scan_folder(std::string const& folder, std::string const& real_folder, std::string const& label,
    std::vector<MediaItem>& items, int depth, ScanBounds& bounds);

// Sorts by the full Unicode lower case of the names, compared byte by byte (stable), and numbers the
// items from 1 in that order.
void sort_and_number(std::vector<MediaItem>& items);

struct ScannedLibrary {
    std::vector<MediaItem> items;
    std::vector<std::string> roots; // real paths of the shared folders that were scanned
};

// The library of a list of shared folders: each one that is a directory (symbolic links followed) is
// scanned in order, the rest are skipped silently; then sorted and numbered.
ScannedLibrary dlna_scan_library(std::vector<std::string> const& folders);

} // namespace vone::lan
