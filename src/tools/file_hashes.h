// The MD5, SHA-1, SHA-256 and SHA-512 digests of one file, computed in a single pass.
#pragma once

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::tools {

struct FileHashes {
    std::string path;
    std::string name;
    std::uint64_t size = 0;
    std::string md5;
    std::string sha1;
    std::string sha256;
    std::string sha512;
};
// {"path", "name", "size", "hashes": {"md5", "sha1", "sha256", "sha512"}}.
void to_json(core::OrderedJson& j, FileHashes const& hashes);

// Reads the file (symbolic links followed) in 64 KiB pieces. size comes from the metadata taken
// before reading; name is the path's last ordinary component, empty for ".." and the root. Errors: the system's text of the metadata query, the opening or a read.
Result<FileHashes> hash_file(std::string const& path);

} // namespace vone::tools
