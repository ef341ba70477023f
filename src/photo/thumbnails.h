// Thumbnails for the photo grid: decodable images fitted into a square, turned upright and cached as
// JPEG or PNG under the data folder; formats the engine does not decode are sent as they are.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vone::photo {

inline constexpr std::uint32_t DEFAULT_THUMBNAIL_EDGE = 280;
inline constexpr std::size_t MAX_THUMBNAIL_PATHS = 64;
inline constexpr std::uint64_t MAX_PASS_THROUGH_BYTES = 6291456;

enum class ThumbnailClass { Decoded, PassedThrough, None };

struct ThumbnailKind {
    ThumbnailClass kind = ThumbnailClass::None;
    char const* mime = nullptr; // for passed-through files
};

// The class of a lower-case extension.
ThumbnailKind thumbnail_class(std::string_view ext);

// Lower-case hex SHA-256 of the path bytes, then size, modification time (u64 little-endian) and the
// edge (u32 little-endian).
std::string thumbnail_cache_key(std::string_view path, std::uint64_t size, std::uint64_t modified, std::uint32_t edge);

// The data URL for one path, or nothing when none can be made.
std::optional<std::pair<std::string, std::string>> make_thumbnail(std::uint32_t edge, std::string const& cache_folder,
    std::string const& path);

// Data URLs by path for the first 64 paths, the edge clamped to 64..640 (280 when absent).
std::map<std::string, std::string> photo_thumbnails(std::vector<std::string> const& paths, std::optional<std::uint64_t> max_size);

} // namespace vone::photo
