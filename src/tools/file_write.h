// Saves a file that the page produced, given as Base64 or as bytes, and records it among the recent files.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace vone::tools {

// Decodes strict standard Base64 (the decoder's English texts on failure), creates the missing parent
// folders, replaces the file atomically and puts it at the head of the recents. A failed write gives
// "Écriture impossible dans {path} : {system text}" and leaves both the old file and the recents as
// they were.
Result<void> write_base64_file(std::string const& path, std::string_view base64);

// The same save for bytes that arrived as they are.
Result<void> write_bytes_file(std::string const& path, std::string_view bytes);

} // namespace vone::tools
