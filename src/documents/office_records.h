// The records the office document commands exchange with the pages.
#pragma once

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vone::docs {

// One paragraph of a word-processing document: kind "h1", "h2", "h3", "li" or anything else (a plain
// paragraph), its text, and an optional font family.
struct DocxBlock {
    std::string kind;
    std::string text;
    std::string font;
};

// One worksheet: its name and the text of each cell by reference ("A1"); "=" starts a formula.
struct SheetData {
    std::string name;
    std::map<std::string, std::string> cells;
};

struct PptxSlideData {
    std::string title;
    std::string body;
};

struct DocxReadResult {
    std::string title;
    std::string html;
    std::vector<std::string> fonts;
    std::uint64_t paragraph_count = 0;
    std::uint64_t word_count = 0;
    std::uint64_t elapsed_ms = 0;
};

struct XlsxReadResult {
    std::string title;
    std::vector<SheetData> sheets;
    std::uint64_t total_cells = 0;
    std::uint64_t elapsed_ms = 0;
};

struct PptxReadResult {
    std::string title;
    std::vector<PptxSlideData> slides;
    std::vector<std::string> fonts;
    std::uint64_t elapsed_ms = 0;
};

// Each accepts an object (unknown keys ignored) or an array of the values in field order; a wrong
// type, null included, is refused with the reason the page receives.
Result<DocxBlock> decode_docx_block(core::Json const& value);
Result<SheetData> decode_sheet_data(core::Json const& value);
Result<PptxSlideData> decode_pptx_slide_data(core::Json const& value);

void to_json(core::OrderedJson& j, SheetData const& sheet);
void to_json(core::OrderedJson& j, PptxSlideData const& slide);
void to_json(core::OrderedJson& j, DocxReadResult const& result);
void to_json(core::OrderedJson& j, XlsxReadResult const& result);
void to_json(core::OrderedJson& j, PptxReadResult const& result);

} // namespace vone::docs
