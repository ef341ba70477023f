/*
 * Turns the page's JSON into the three record types the writers take, and turns records and read
 * results back into JSON for the page. Each decoder reads its fields through RecordReader and
 * stops at the first failure, whose error is what the page receives. Each to_json writes its keys
 * in a fixed order.
 */
#include "office_records.h"

#include "core/ordered_object.h"

namespace vone::docs {

using core::RecordReader;

Result<DocxBlock> decode_docx_block(core::Json const& value)
{
    RecordReader const reader(value, "DocxBlock", { "kind", "text", "font" });
    VONE_TRY_VOID(reader.check_form(2));
    auto kind = VONE_TRY(reader.text("kind"));
    auto text = VONE_TRY(reader.text("text"));
    // The font may be left out, but when it is given it must be a string: null is refused.
    std::string font;
    // find gives null when the key is absent, which leaves the font empty.
    if (auto const* member = reader.find("font"))
        font = VONE_TRY(core::decode_text(*member));
    return DocxBlock { std::move(kind), std::move(text), std::move(font) };
}

Result<SheetData> decode_sheet_data(core::Json const& value)
{
    RecordReader const reader(value, "SheetData", { "name", "cells" });
    VONE_TRY_VOID(reader.check_form(2));
    auto name = VONE_TRY(reader.text("name"));
    // require fails when "cells" is absent. The std::map keeps cells sorted by key bytes, so "A10"
    // comes before "A2".
    auto cells = VONE_TRY(core::decode_text_map(*VONE_TRY(reader.require("cells"))));
    return SheetData { std::move(name), std::move(cells) };
}

Result<PptxSlideData> decode_pptx_slide_data(core::Json const& value)
{
    RecordReader const reader(value, "PptxSlideData", { "title", "body" });
    VONE_TRY_VOID(reader.check_form(2));
    auto title = VONE_TRY(reader.text("title"));
    auto body = VONE_TRY(reader.text("body"));
    return PptxSlideData { std::move(title), std::move(body) };
}

void to_json(core::OrderedJson& j, SheetData const& sheet)
{
    // The cells object follows that sorted order, not the order in which the page sent the cells.
    j = { { "name", sheet.name }, { "cells", core::ordered_object_of(sheet.cells) } };
}

void to_json(core::OrderedJson& j, PptxSlideData const& slide) { j = { { "title", slide.title }, { "body", slide.body } }; }

void to_json(core::OrderedJson& j, DocxReadResult const& result)
{
    // With OrderedJson the page receives the keys in exactly this order.
    j = { { "title", result.title }, { "html", result.html }, { "fonts", result.fonts },
        { "paragraph_count", result.paragraph_count }, { "word_count", result.word_count },
        { "elapsed_ms", result.elapsed_ms } };
}

void to_json(core::OrderedJson& j, XlsxReadResult const& result)
{
    j = { { "title", result.title }, { "sheets", result.sheets }, { "total_cells", result.total_cells },
        { "elapsed_ms", result.elapsed_ms } };
}

void to_json(core::OrderedJson& j, PptxReadResult const& result)
{
    j = { { "title", result.title }, { "slides", result.slides }, { "fonts", result.fonts },
        { "elapsed_ms", result.elapsed_ms } };
}

} // namespace vone::docs
