// Disk-space analysis: where the space of a folder goes, by top-level folder, by kind of file, and in
// its largest files.
#pragma once

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vone::tools {

struct TopSubfolder {
    std::string name;
    std::string path;
    std::uint64_t bytes = 0;
    double pct = 0;
};
void to_json(core::OrderedJson& j, TopSubfolder const& bucket);

struct CategoryUsage {
    std::string category;
    std::uint64_t bytes = 0;
    double pct = 0;
    std::uint64_t count = 0;
};
void to_json(core::OrderedJson& j, CategoryUsage const& usage);

struct LargeFile {
    std::string name;
    std::string path;
    std::string ext;
    std::uint64_t bytes = 0;
};
void to_json(core::OrderedJson& j, LargeFile const& file);

struct DiskUsageReport {
    std::string folder_path;
    std::uint64_t total_bytes = 0;
    std::uint64_t file_count = 0;
    std::uint64_t dir_count = 0;
    std::uint64_t elapsed_ms = 0;
    std::vector<TopSubfolder> top_subfolders;
    std::vector<CategoryUsage> by_category;
    std::vector<LargeFile> largest_files;
};
void to_json(core::OrderedJson& j, DiskUsageReport const& report);

inline constexpr std::size_t MAX_TOP_SUBFOLDERS = 15;
inline constexpr std::size_t MAX_LARGEST_FILES = 30;

// The category of a lower-case extension (empty for none): "Vidéos", …, "Autres fichiers".
std::string_view disk_category(std::string_view ext);

// Walks the whole tree without following links below the folder. Fails with "Le dossier sélectionné
// n’existe pas." when the path is not a folder.
Result<DiskUsageReport> analyze_disk_usage(std::string const& folder_path);

} // namespace vone::tools
