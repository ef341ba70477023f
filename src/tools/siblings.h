// The files of the same folder that belong with an opened image or media file: the image viewer's
// stepping list and the media player's playlist with its subtitle files.
#pragma once

#include "file_entry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vone::tools {

struct SiblingListing {
    std::string dir;
    std::vector<FileEntry> files;
    std::int64_t index = -1;
};
void to_json(core::OrderedJson& j, SiblingListing const& listing);

struct SiblingMediaListing {
    std::string dir;
    std::vector<FileEntry> files;
    std::int64_t index = -1;
    std::vector<FileEntry> subtitles;
};
void to_json(core::OrderedJson& j, SiblingMediaListing const& listing);

inline constexpr std::string_view SIBLING_IMAGE_EXTENSIONS[] = {
    "png", "jpg", "jpeg", "webp", "gif", "bmp", "svg", "ico", "avif",
};
inline constexpr std::string_view SIBLING_MEDIA_EXTENSIONS[] = {
    "mp4", "mkv", "webm", "avi", "mov", "m4v", "wmv", "ogv", "mp3", "wav", "flac", "ogg", "m4a", "aac", "opus",
};
inline constexpr std::string_view SIBLING_SUBTITLE_EXTENSIONS[] = { "srt", "vtt" };

// The regular files (links followed) of the path's folder whose lower-cased extension is in the list,
// sorted by lower-cased name, with the position of the path's own file. Never fails: an unreadable
// folder gives no files.
SiblingListing list_siblings(std::string_view file_path, std::span<std::string_view const> extensions);

SiblingListing list_sibling_images(std::string_view file_path);
SiblingMediaListing list_sibling_media(std::string_view file_path);

} // namespace vone::tools
