// The folder explorer's starting places: the user's usual folders, synchronised cloud folders in the
// home folder, and the mounted disks.
#pragma once

#include "core/json_decode.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vone::photo {

struct ExplorerRoot {
    std::string id;
    std::string label;
    std::string kind; // "user", "cloud" or "drive"
    std::string path;
    std::uint64_t total_bytes = 0;
    std::uint64_t avail_bytes = 0;
};
void to_json(core::OrderedJson& j, ExplorerRoot const& root);

// Adds the root when its folder is a directory not yet seen (compared in ASCII lower case).
void push_explorer_root(std::vector<ExplorerRoot>& roots, std::set<std::string>& seen, std::string id, std::string label,
    std::string kind, std::string const& folder, std::uint64_t total_bytes, std::uint64_t avail_bytes);

struct MountedDisk {
    std::string name;        // the base name of the source device
    std::string mount_point;
    std::uint64_t total_bytes = 0;
    std::uint64_t avail_bytes = 0;
};

// Disks from a mount table's text (as in /proc/self/mounts): physical file systems and the root file
// system whatever its type; a device mounted again (a bind mount) is listed once.
std::vector<MountedDisk> disks_from_mounts(std::string_view mounts_text);
std::vector<MountedDisk> mounted_disks();

std::vector<ExplorerRoot> photo_explorer_roots();

// Starts the desktop's opener on the folder without checking it; false when the opener could not be
// started, and for a path holding NUL, which the system would read cut short.
bool open_photo_folder(std::string const& dir_path);
std::vector<ExplorerRoot> explorer_roots_with_disks(std::vector<MountedDisk> const& disks);

} // namespace vone::photo
