// The names under which files sent by phones are stored in the inbox: nothing a phone sends can leave
// the inbox, replace a file that is there, or follow a link planted in it.
#pragma once

#include "core/result.h"
#include "core/unique_fd.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::lan {

inline constexpr std::size_t UPLOAD_NAME_CHARACTERS = 180;
// 180 characters of three or four bytes each would pass the system's 255-byte limit on a name, once
// the numbering is added, and the upload would be lost: the name is cut further to this many bytes.
inline constexpr std::size_t UPLOAD_NAME_BYTES = 200;
inline constexpr unsigned MAX_NAME_NUMBER = 9999;

// The file name for the name a phone sent (already decoded once from the query): decoded a second
// time, separators and reserved characters turned into "_", ".." into "_", control characters removed,
// white space trimmed; "fichier_{unix_seconds}.bin" when nothing usable remains.
std::string sanitize_upload_name(std::string_view raw, std::int64_t unix_seconds);

// The n-th candidate for name: the name itself for 0, else the stem, "_", n and the extension
// ("photo_2.jpg", "archive.tar_1.gz", ".bashrc_1").
std::string inbox_candidate(std::string_view name, unsigned n);

// The first candidate that does not exist in the inbox, else "{unix_seconds}_{name}".
std::string unique_inbox_path(std::string const& inbox, std::string_view name, std::int64_t unix_seconds);

struct InboxFile {
    UniqueFd file;
    std::string path;
};

// Creates the file for an upload: each candidate in turn is created only when nothing (not even a
// dangling link) is at its path, so no file is replaced and two uploads of one name never share a
// file. The last resort "{unix_seconds}_{name}" is tried once; any failure other than a taken name is
// the system's error text.
Result<InboxFile> create_inbox_file(std::string const& inbox, std::string_view name, std::int64_t unix_seconds);

} // namespace vone::lan
