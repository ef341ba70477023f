// The recent-files list: newest first, one entry per path, at most 25, kept in the store document "recents".
#pragma once

#include "clock.h"
#include "json_decode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vone::core {

struct RecentFile {
    std::string path;
    std::string name;
    std::uint64_t size = 0;
    std::string opened_at;
};

inline constexpr std::size_t MAX_RECENT_FILES = 25;

// One entry: an object with the four members of the right types (others ignored), or an array of
// exactly the four values in field order.
std::optional<RecentFile> deserialize_recent_file(Json const& value);

// The whole list, or an empty one when the value is not an array or any element is unreadable.
std::vector<RecentFile> read_recent_files(Json const& value);

// Members in field order, for command replies.
OrderedJson serialize_recent_files(std::vector<RecentFile> const& files);

// Puts the file at the head of the list and stores it; a failed write is ignored.
std::vector<RecentFile> add_recent_file(std::string const& path, std::string const& name, std::uint64_t size,
    SystemTime now = std::chrono::system_clock::now());

// The stored list, as the recents command replies it.
std::vector<RecentFile> load_recent_files();

} // namespace vone::core
