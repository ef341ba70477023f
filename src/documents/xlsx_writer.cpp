#include "xlsx_writer.h"

#include "cell_reference.h"
#include "decimal_number.h"
#include "ooxml_package.h"
#include "ooxml_text.h"
#include "ooxml_texts.h"
#include "xlsx_formula.h"

#include "core/fill.h"

#include <algorithm>

namespace vone::docs {

namespace {

constexpr std::string_view SPREADSHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

struct Cell {
    std::string reference; // canonical: upper-case letters, the row in plain decimal
    std::uint64_t column = 0;
    std::string const* text = nullptr;
};

// The number a cell text is written as, with "," read as the decimal point typed in French. A text
// becomes a number only when it is already spelled as the reader gives numbers back, so that it reads
// back unchanged: identifiers ("000009", "6222600910054609167"), trailing zeros ("20.10"), a leading
// "+", "1e3" or white space around it stay text, since a number would lose them for good on the next
// save.
std::optional<std::string> cell_number(std::string_view text)
{
    std::string candidate(text);
    std::replace(candidate.begin(), candidate.end(), ',', '.');
    auto number = spreadsheet_number_text(candidate);
    if (!number || *number != candidate)
        return std::nullopt;
    return number;
}

void append_cell(std::string& out, Cell const& cell)
{
    std::string_view const text = *cell.text;
    out.append("<c r=\"").append(cell.reference).append("\"");
    if (text.front() == '=') {
        out.append("><f>").append(xml_text(spreadsheet_formula(text.substr(1)))).append("</f></c>");
    } else if (auto const number = cell_number(text)) {
        out.append("><v>").append(*number).append("</v></c>");
    } else {
        out.append(" t=\"inlineStr\"><is><t>").append(xml_text(text)).append("</t></is></c>");
    }
}

std::string worksheet_part(std::map<std::string, std::string> const& cells)
{
    return std::string(XML_DECLARATION) + "<worksheet xmlns=\"" + std::string(SPREADSHEET_NS) + "\"><sheetData>"
        + xlsx_sheet_rows(cells) + "</sheetData></worksheet>";
}

} // namespace

std::string xlsx_sheet_rows(std::map<std::string, std::string> const& cells)
{
    std::map<std::uint64_t, std::vector<Cell>> rows;
    for (auto const& [reference, text] : cells) {
        auto const parsed = parse_cell_reference(reference);
        // Row 0 does not exist in a worksheet: other programs refuse the whole package for it.
        if (text.empty() || !parsed || parsed->row == 0)
            continue;
        rows[parsed->row].push_back({ canonical_reference(*parsed), parsed->column, &text });
    }
    std::string out;
    for (auto& [row, row_cells] : rows) {
        std::stable_sort(row_cells.begin(), row_cells.end(), [](Cell const& a, Cell const& b) { return a.column < b.column; });
        out.append("<row r=\"").append(std::to_string(row)).append("\">");
        for (std::size_t i = 0; i < row_cells.size(); ++i) {
            // References that name the same cell ("a1" and "A1", "A01") give one cell: the last.
            if (i + 1 < row_cells.size() && row_cells[i + 1].reference == row_cells[i].reference)
                continue;
            append_cell(out, row_cells[i]);
        }
        out.append("</row>");
    }
    return out;
}

Result<std::uint64_t> write_xlsx(std::string const& path, std::vector<SheetData> sheets)
{
    if (sheets.empty())
        sheets.push_back({ fill(texts::XLSX_SHEET_NAME, 1), {} });

    std::string overrides, sheet_list, relationships;
    std::vector<PackageEntry> entries;
    for (std::size_t i = 1; i <= sheets.size(); ++i) {
        auto const number = std::to_string(i);
        overrides.append("<Override PartName=\"/xl/worksheets/sheet" + number
            + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
        sheet_list.append("<sheet name=\"" + xml_text(sheets[i - 1].name) + "\" sheetId=\"" + number + "\" r:id=\"rId"
            + number + "\"/>");
        relationships.append("<Relationship Id=\"rId" + number + "\" Type=\"" + std::string(RELATIONSHIP_TYPE_BASE)
            + "worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>");
        entries.push_back({ "xl/worksheets/sheet" + number + ".xml", worksheet_part(sheets[i - 1].cells) });
    }

    std::string const declaration(XML_DECLARATION);
    entries.push_back({ "[Content_Types].xml",
        declaration + "<Types xmlns=\"" + std::string(CONTENT_TYPES_NS) + "\">" + std::string(CONTENT_TYPE_DEFAULTS)
            + "<Override PartName=\"/xl/workbook.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            + overrides + "</Types>" });
    entries.push_back({ "_rels/.rels", single_relationship_part("officeDocument", "xl/workbook.xml") });
    // Formulas are written without a value: the full calculation on load has other programs
    // compute them instead of showing empty cells.
    entries.push_back({ "xl/workbook.xml",
        declaration + "<workbook xmlns=\"" + std::string(SPREADSHEET_NS) + "\" xmlns:r=\""
            + std::string(OFFICE_RELATIONSHIPS_NS) + "\"><sheets>" + sheet_list
            + "</sheets><calcPr fullCalcOnLoad=\"1\"/></workbook>" });
    entries.push_back({ "xl/_rels/workbook.xml.rels",
        declaration + "<Relationships xmlns=\"" + std::string(PACKAGE_RELATIONSHIPS_NS) + "\">" + relationships
            + "</Relationships>" });
    return write_package(path, std::move(entries), texts::XLSX_CREATE_FAILED);
}

} // namespace vone::docs
