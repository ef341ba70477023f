// Packing of the built front end for the program: brotli compression, script digests and content
// types. Used by the asset-table generator at build time and by the tests of its output.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vone::desktop {

struct PackedFile {
    std::string path;       // "/vendor/pdf.min.js": the URL path under which the page asks for it
    std::string compressed; // brotli stream of the plain bytes
    std::uint64_t plain_size = 0;
    std::string sha256_base64; // standard Base64 of the SHA-256 of the plain bytes
};

// "'sha256-…'" for the digest of a script, as the security policy writes it.
std::string script_hash_source(std::string_view sha256_base64);

std::string sha256_base64(std::string_view bytes);
Result<std::string> brotli_compress(std::string_view plain, int quality);
Result<std::string> brotli_decompress(std::string_view compressed, std::uint64_t expected_size);

// Reads every regular file below root (any depth, any extension), sorted by URL path, and packs them
// on several threads. Symbolic links are followed; a file that cannot be read fails the whole pack.
Result<std::vector<PackedFile>> pack_folder(std::filesystem::path const& root);

// Writes the C++ source of the table and the blob of compressed bytes that the source includes.
Result<void> write_table_sources(std::vector<PackedFile> const& files, std::filesystem::path const& source_path,
    std::filesystem::path const& blob_path);

} // namespace vone::desktop
