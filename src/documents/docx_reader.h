// Reads a word-processing package into the text editor's light HTML: paragraphs, three heading
// levels, line breaks and one font per paragraph.
#pragma once

#include "office_records.h"

#include "core/result.h"

#include <string>

namespace vone::docs {

Result<DocxReadResult> read_docx(std::string const& path);

} // namespace vone::docs
