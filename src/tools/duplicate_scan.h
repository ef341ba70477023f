// Finds the files of a folder with identical contents: grouped by length, then by their bytes; each group
// is named by the SHA-256 of its contents.
#pragma once

#include "core/json_decode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vone::tools {

struct DuplicateFile {
    std::string path;
    std::string name;
    std::uint64_t size = 0;
};
void to_json(core::OrderedJson& j, DuplicateFile const& file);

struct DuplicateGroup {
    std::string hash; // the first 16 hexadecimal digits of the shared digest
    std::uint64_t size = 0;
    std::vector<DuplicateFile> files;
};
void to_json(core::OrderedJson& j, DuplicateGroup const& group);

struct DuplicateScanReport {
    std::string folder_path;
    std::uint64_t scanned_files = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t reclaimable_bytes = 0;
    std::vector<DuplicateGroup> groups;
    std::uint64_t elapsed_ms = 0;
};
void to_json(core::OrderedJson& j, DuplicateScanReport const& report);

// The walk stops once this many regular files have been counted.
inline constexpr std::uint64_t MAX_SCANNED_FILES = 15000;

// The lower-case hexadecimal SHA-256 of a file's contents, read in 1 MiB pieces; nothing when it
// cannot be opened or read.
std::optional<std::string> sha256_file_hex(std::string const& path);

// Walks the folder (its direct entries, or the whole tree when recursive), without following links
// below it, and groups the non-empty regular files with equal length and digest, largest saving first.
// Never fails: a missing or unreadable folder gives a report without groups.
DuplicateScanReport scan_duplicates(std::string const& folder_path, bool recursive);

} // namespace vone::tools
