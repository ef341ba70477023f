// Files handed whole to the front end, as Base64 inside the reply.
#pragma once

#include "json_decode.h"
#include "result.h"

#include <cstdint>
#include <string>

namespace vone::core {

struct FileReadResult {
    std::string path;
    std::string name;
    std::uint64_t size = 0;
    std::string base64; // empty when the contents are not sent
};

OrderedJson to_json(FileReadResult const& file);

// Files larger than this are answered without their contents.
inline constexpr std::uint64_t MAX_FRONT_END_FILE_SIZE = 83886080;

// The last component of a path, passing over trailing separators and "." components; empty for
// a path ending in ".." and for the root.
std::string path_file_name(std::string_view path);

// True when the lower-cased path ends in the suffix of a media or protected file, whose contents
// the front end never loads.
bool is_never_sent(std::string_view path);

// Reads the file's metadata, adds it to the recent files, then reads and encodes its contents unless
// it is a media or protected file or larger than MAX_FRONT_END_FILE_SIZE.
Result<FileReadResult> read_file_for_front_end(std::string const& path);

} // namespace vone::core
