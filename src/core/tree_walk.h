// Depth-first walk of a folder tree that never follows symbolic links, for the scans of the PC tools
// and the photo listing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace vone::core {

struct WalkEntry {
    std::string const& path;   // the starting path joined with the names down to this entry
    std::string_view name;     // the entry's own name (the starting path's final name at depth 0)
    std::string_view top_name; // the name of the depth-1 entry this one lies under; empty at depth 0
    struct stat const& info;   // the entry's own metadata (the starting path's followed metadata)
    int depth = 0;
};

enum class WalkStep {
    Continue, // go on, entering the entry when it is a folder
    Skip,     // go on, but do not enter this folder
    Stop,     // end the walk
};

// Visits the starting path (depth 0; a link to a folder is followed there), then every entry below it
// depth-first, each folder's entries in the order the system lists them. Entries deeper than max_depth
// are not visited (no limit when it is empty). Unreadable folders and vanished entries are skipped
// without a trace. Links are never followed below the start, and a folder already open higher up the
// same branch (a bind mount of its own parent) is not entered again, so the walk always ends.
void walk_tree(std::string const& start, std::optional<int> max_depth,
    std::function<WalkStep(WalkEntry const&)> const& visit);

} // namespace vone::core
