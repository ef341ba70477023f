// The editor's recordings handed to the back end before an export: written whole into the media
// cache's "tmp" folder, and deleted by the export that consumes them.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vone::media {

// "render_{milliseconds}.{ext}": ext without its leading dots, every character outside ASCII letters
// and digits replaced by "_", so that it can never name another folder.
std::string temp_blob_name(std::int64_t unix_millis, std::string_view ext);

// Writes the bytes to a new file in the "tmp" folder and returns its path. Error: "Écriture temporaire
// impossible : {}" with the system's error text.
Result<std::string> save_temp_blob(std::span<std::uint8_t const> bytes, std::string_view ext);

// The resolved path when it names a file inside the "tmp" folder, else nothing: only such a file may
// be deleted on the page's word.
std::optional<std::string> resolve_temp_blob(std::string const& path);

} // namespace vone::media
