// The front end embedded in the program: one entry per file, sorted by path, pointing into one blob of
// brotli streams; and the policy sources of every script. Generated at build time by vone-asset-gen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vone::desktop {

struct EmbeddedAsset {
    std::string_view path; // "/index.html"
    std::uint64_t offset = 0; // into the blob
    std::uint64_t stored_size = 0;
    std::uint64_t plain_size = 0;
    std::string_view sha256_base64; // digest of the plain bytes
};

struct EmbeddedTable {
    std::span<EmbeddedAsset const> assets; // sorted by path
    unsigned char const* blob = nullptr;
    std::span<std::string_view const> script_hashes; // "'sha256-…'", one per script file
};

EmbeddedTable const& embedded_table();

} // namespace vone::desktop
