// FileEntry, the file record of the folder listings, and the name rules those listings share.
#pragma once

#include "core/json_decode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::tools {

struct FileEntry {
    std::string path;
    std::string name;
    std::string ext;
    std::uint64_t size = 0;
};
void to_json(core::OrderedJson& j, FileEntry const& entry);

// The text after the last "." of a name, unless that "." is its first character; nothing when the
// name has no such dot or the text is not valid UTF-8. The result is lower-cased in ASCII.
std::optional<std::string> name_extension(std::string_view name);

// A–Z become a–z; every other byte is kept.
std::string ascii_lower(std::string_view text);

// The full Unicode lower-case form of a UTF-8 text (final sigma included), the key by which the
// listings sort names byte by byte. Invalid sequences are replaced by U+FFFD first.
std::string unicode_lower(std::string_view text);

// The path without its final component, by components: "/a/b" gives "/a", "/a" gives "/", "b" gives
// "" and "/" or "" give nothing.
std::optional<std::string> folder_of_path(std::string_view path);

// The final component of a path ("b" for "/a/b/"), nothing for "/", "" and a path ending in "..".
std::optional<std::string> final_name_of_path(std::string_view path);

// folder + "/" + name, without doubling a "/" the folder already ends in.
std::string join_path(std::string_view folder, std::string_view name);

} // namespace vone::tools
