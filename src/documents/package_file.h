// Puts a finished package in place of a file without ever leaving a half-written document behind.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::docs {

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk and renames it over
// the target, so a failure at any point leaves the previous document whole. The target keeps its
// permission bits; a symbolic link is followed and the file it points to is replaced, the link kept;
// a target that is not a regular file (a device, a FIFO) is written in place. A temporary file (or
// such a target) that cannot be created gives `create_failed` filled with the system's text; a later
// failure gives the system's text alone. Returns the size of the file now at `path`, or 0 when it
// cannot be measured.
Result<std::uint64_t> replace_file_contents(std::string const& path, std::string_view bytes,
    std::string_view create_failed);

} // namespace vone::docs
