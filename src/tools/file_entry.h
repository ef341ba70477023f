// FileEntry, the file record of the folder listings.
#pragma once

#include "core/json_decode.h"
#include "core/path_parts.h"
#include "core/unicode_lower.h"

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

} // namespace vone::tools
