// Saves the text editor's paragraphs as a minimal word-processing package on an A4 page.
#pragma once

#include "office_records.h"

#include "core/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vone::docs {

// Returns the size in bytes of the written file.
Result<std::uint64_t> write_docx(std::string const& path, std::vector<DocxBlock> blocks);

// The body paragraph of one block, as it stands in word/document.xml.
std::string docx_paragraph(DocxBlock const& block);

} // namespace vone::docs
