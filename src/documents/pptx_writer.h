// Saves slides as a minimal 16:9 presentation package: per slide a title box and a body box with one
// paragraph per line.
#pragma once

#include "office_records.h"

#include "core/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vone::docs {

// Returns the size in bytes of the written file.
Result<std::uint64_t> write_pptx(std::string const& path, std::vector<PptxSlideData> slides);

// The lines of a body: split at line feeds, a carriage return before a line feed dropped with it,
// no line after a final line feed.
std::vector<std::string> body_lines(std::string_view body);

} // namespace vone::docs
