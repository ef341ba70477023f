// Reads a presentation package into the slide model: each slide's title and body text, and the
// fonts its text runs name.
#pragma once

#include "office_records.h"

#include "core/result.h"

#include <string>

namespace vone::docs {

Result<PptxReadResult> read_pptx(std::string const& path);

// The number in a slide entry's name: the prefix "ppt/slides/slide" and the suffix ".xml" removed
// as many times as they repeat, read as a decimal number; 0 when that is not a number.
std::uint64_t slide_number(std::string_view entry_name);

} // namespace vone::docs
