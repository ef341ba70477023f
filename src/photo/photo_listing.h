// The photo manager's folder listing: sub-folders, breadcrumbs and the photo files with their sizes,
// times, pixel sizes and EXIF summaries.
#pragma once

#include "photo_exif.h"

#include "core/json_decode.h"
#include "core/result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::photo {

inline constexpr std::array<std::string_view, 10> RAW_EXTENSIONS = { "cr2", "cr3", "nef", "arw", "dng", "raf",
    "orf", "rw2", "pef", "srw" };
inline constexpr std::array<std::string_view, 23> PHOTO_EXTENSIONS = { "jpg", "png", "bmp", "gif", "tif", "ico",
    "tga", "svg", "cr2", "cr3", "nef", "arw", "dng", "raf", "orf", "rw2", "pef", "srw", "jpeg", "webp", "tiff",
    "avif", "velmarix-img" };
inline constexpr std::array<std::string_view, 6> SKIPPED_ENTRY_NAMES = { "recovery", "thumbs.db", "desktop.ini",
    "pagefile.sys", "hiberfil.sys", "system volume information" };
inline constexpr std::string_view PROJECT_EXTENSION = "velmarix-img";

inline constexpr std::uint64_t DEFAULT_MAX_ITEMS = 1500;

struct FolderLink {
    std::string name;
    std::string path;
};
void to_json(core::OrderedJson& j, FolderLink const& link);

struct PhotoEntry {
    std::string path;
    std::string name;
    std::string ext;
    std::uint64_t size = 0;
    std::int64_t modified_ts = 0;
    std::string modified_label;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool is_raw = false;
    bool is_project = false;
    PhotoExif exif;
};
void to_json(core::OrderedJson& j, PhotoEntry const& entry);

struct PhotoFolderListing {
    std::string dir;
    std::optional<std::string> parent_dir;
    std::vector<FolderLink> breadcrumbs;
    std::vector<FolderLink> folders;
    std::vector<PhotoEntry> photos;
    std::uint64_t raw_count = 0;
    bool truncated = false;
};
void to_json(core::OrderedJson& j, PhotoFolderListing const& listing);

bool skip_entry_name(std::string_view name);
bool is_photo_file(std::string_view path);

// Nothing when the file's metadata cannot be read.
std::optional<PhotoEntry> build_photo_entry(std::string const& path);

// The folder's parent as the listing gives it: nothing for a root or a single relative name.
std::optional<std::string> listing_parent(std::string_view folder);
std::vector<FolderLink> breadcrumbs_of(std::string_view folder);

// Errors: "Chemin invalide." and "Dossier introuvable : {}".
Result<PhotoFolderListing> list_photo_folder(std::string const& dir_path, bool recursive, std::optional<std::uint64_t> max_items);

} // namespace vone::photo
