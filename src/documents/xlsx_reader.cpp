/*
 * Reads a workbook package into sheets of cell texts keyed by upper-case reference. read_xlsx
 * reads the shared strings, the sheet list and the workbook relationships. plan_sheets then orders
 * and names the worksheet entries, and a new WorksheetScan per sheet turns its cells into text
 * while adding to one shared cell count. All XML goes through scan, which stops silently at the
 * first error, so a damaged part yields whatever came before the fault. A package with no
 * worksheet entries still gets one empty sheet with the default name.
 */
#include "xlsx_reader.h"

#include "cell_reference.h"
#include "decimal_number.h"
#include "elapsed.h"
#include "office_paths.h"
#include "ooxml_text.h"
#include "ooxml_texts.h"
#include "shared_formula.h"
#include "unicode_text.h"
#include "xml_pull_reader.h"
#include "zip_reader.h"

#include "core/fill.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace vone::docs {

namespace {

// These two constants both select worksheet entries and mark the number that sort_numerically
// extracts between them.
constexpr std::string_view WORKSHEET_PREFIX = "xl/worksheets/sheet";
constexpr std::string_view WORKSHEET_SUFFIX = ".xml";

bool is_worksheet_entry(std::string_view name)
{
    return name.starts_with(WORKSHEET_PREFIX) && name.ends_with(WORKSHEET_SUFFIX);
}

// Runs a callback over every event until the end of the input or the first XML error: the parts
// other than the worksheets' cells keep what was found before a fault.
template <typename Fn>
void scan(std::string_view text, Fn on_event)
{
    // Only the null result from next() is read as an error, and it ends the scan exactly as the
    // end of input does.
    XmlPullReader reader(text);
    for (;;) {
        auto event = reader.next();
        if (!event || event->kind == XmlEventKind::EndOfInput)
            return;
        on_event(*event);
    }
}

bool is_open(XmlEvent const& event) { return event.kind == XmlEventKind::Start || event.kind == XmlEventKind::Empty; }

// The text of every "t" inside one "si" is joined, so an item split across several runs becomes a
// single string; a "t" outside any item is ignored.
std::vector<std::string> scan_shared_strings(std::string_view text)
{
    std::vector<std::string> strings;
    std::string item;
    bool in_item = false;
    bool in_text = false;
    scan(text, [&](XmlEvent const& event) {
        auto const local = xml_local_name(event.name);
        switch (event.kind) {
        case XmlEventKind::Start:
            if (local == "si") {
                item.clear();
                in_item = true;
            } else if (local == "t") {
                in_text = in_text || in_item;
            }
            break;
        case XmlEventKind::Empty:
            // An empty item is still an item: leaving it out would shift every later index.
            if (local == "si")
                strings.emplace_back();
            break;
        case XmlEventKind::End:
            if (local == "t") {
                in_text = false;
            } else if (local == "si") {
                // Each item is added when it closes, so the position in strings matches the order
                // of items in the part.
                strings.push_back(item);
                in_item = false;
            }
            break;
        case XmlEventKind::Text:
            if (in_text) {
                // A text piece that cannot be unescaped is left out, and the rest of the item is
                // kept.
                if (auto unescaped = xml_text_content(event.content))
                    item.append(*unescaped);
            }
            break;
        default:
            break;
        }
    });
    return strings;
}

struct WorkbookSheet {
    std::optional<std::string> name;
    std::optional<std::string> relationship;
};

struct Workbook {
    std::vector<WorkbookSheet> sheets;
    std::vector<std::string> names; // every name attribute, in document order
};

Workbook scan_workbook(std::string_view text)
{
    Workbook workbook;
    scan(text, [&](XmlEvent const& event) {
        // Both an opening tag and an empty tag for "sheet" count, and each adds one entry even
        // when it has no name or relationship.
        if (!is_open(event) || xml_local_name(event.name) != "sheet")
            return;
        WorkbookSheet sheet;
        for (auto const& attribute : xml_attributes(event)) {
            auto const local = xml_local_name(attribute.name);
            if (local == "name") {
                // Unlike the other attribute values, a sheet name goes back into the workbook when it
                // is saved: kept as written, "R&amp;D" would gain one more escape at every save.
                auto name = xml_unescape(attribute.value).value_or(std::string(attribute.value));
                // Every name attribute is recorded, but only the first one becomes the sheet's
                // name.
                workbook.names.push_back(name);
                if (!sheet.name)
                    sheet.name = std::move(name);
            } else if (local == "id" && attribute.name != "id") {
                sheet.relationship = std::string(attribute.value);
            }
        }
        workbook.sheets.push_back(std::move(sheet));
    });
    return workbook;
}

// The part a relationship target names: relative to "xl/", or from the package root when it
// starts with "/"; "." and ".." segments resolved.
std::string resolve_target(std::string_view target)
{
    // Example: "worksheets/./sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
    // "/xl/worksheets/sheet2.xml" loses its leading slash; a ".." with nothing left to remove is
    // dropped.
    std::string const joined = target.starts_with('/') ? std::string(target.substr(1)) : "xl/" + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The "<=" lets the segment after the last "/" be handled; start then becomes size + 1 and the
    // loop stops.
    while (start <= joined.size()) {
        auto end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        std::string const segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (auto const& segment : segments)
        out.append(out.empty() ? "" : "/").append(segment);
    return out;
}

std::map<std::string, std::string> scan_relationships(std::string_view text)
{
    std::map<std::string, std::string> targets;
    scan(text, [&](XmlEvent const& event) {
        if (!is_open(event) || xml_local_name(event.name) != "Relationship")
            return;
        std::optional<std::string> id, target;
        for (auto const& attribute : xml_attributes(event)) {
            // Attribute names are compared exactly, so a prefixed Id or Target is not matched.
            if (attribute.name == "Id")
                id = std::string(attribute.value);
            else if (attribute.name == "Target")
                target = xml_unescape(attribute.value).value_or(std::string(attribute.value));
        }
        // For repeated Ids, emplace keeps the first target.
        if (id && target)
            targets.emplace(*id, resolve_target(*target));
    });
    return targets;
}

// Worksheet entries in numeric order (sheet2 before sheet10); names without a number come last.
void sort_numerically(std::vector<std::string>& entries)
{
    // Tuples compare field by field: numbered entries come first, then by number, then by name for
    // ties like "sheet01" and "sheet1". With at most 18 digits stoull cannot overflow. Example:
    // sheet2, sheet10, then sheetA.
    auto const key = [](std::string const& name) {
        auto const middle = std::string_view(name).substr(WORKSHEET_PREFIX.size(),
            name.size() - WORKSHEET_PREFIX.size() - WORKSHEET_SUFFIX.size());
        bool numeric = !middle.empty() && middle.size() <= 18
            && std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; });
        std::uint64_t const number = numeric ? std::stoull(std::string(middle)) : 0;
        return std::tuple { !numeric, number, name };
    };
    std::sort(entries.begin(), entries.end(), [&](auto const& a, auto const& b) { return key(a) < key(b); });
}

struct SheetPlan {
    std::string entry;
    std::string name;
};

// Sheets follow the workbook: each sheet's relationship leads to its worksheet entry. Entries the
// workbook does not name come after, in numeric order. Without a usable relationship part, names
// are paired with the entries by position.
std::vector<SheetPlan> plan_sheets(std::vector<std::string> entries, Workbook const& workbook,
    std::map<std::string, std::string> const& targets)
{
    // Sorting first means both the placed and the positional paths see entries in numeric order.
    sort_numerically(entries);
    std::vector<SheetPlan> plan;
    std::set<std::string> placed;
    std::set<std::string> const known(entries.begin(), entries.end());
    for (auto const& sheet : workbook.sheets) {
        if (!sheet.relationship)
            continue;
        auto const target = targets.find(*sheet.relationship);
        // A sheet is skipped when its relationship is unknown, points to an entry that does not
        // exist, or points to an entry already taken, so each entry appears at most once.
        if (target == targets.end() || !known.contains(target->second) || placed.contains(target->second))
            continue;
        placed.insert(target->second);
        plan.push_back({ target->second, sheet.name.value_or(std::string()) });
    }
    // When nothing was placed, the kth entry takes the kth recorded name, or the default name
    // numbered k + 1.
    if (plan.empty()) {
        for (std::size_t k = 0; k < entries.size(); ++k)
            plan.push_back({ entries[k], k < workbook.names.size() ? workbook.names[k] : fill(texts::XLSX_SHEET_NAME, k + 1) });
        return plan;
    }
    for (auto const& entry : entries) {
        if (!placed.contains(entry))
            plan.push_back({ entry, fill(texts::XLSX_SHEET_NAME, plan.size() + 1) });
    }
    return plan;
}

// Works through one worksheet's events as a state machine: cell state is reset at each "c" and a
// cell is finished at its close. Masters are stored by shared index as they are reached, so a
// sharing cell that comes before its master yields no formula. It holds references to the shared
// strings and the cell count, so it must not outlive them.
class WorksheetScan {
public:
    WorksheetScan(std::vector<std::string> const& shared_strings, std::uint64_t& total_cells)
        : m_shared_strings(shared_strings)
        , m_total_cells(total_cells)
    {
    }

    std::map<std::string, std::string> run(std::string_view text)
    {
        scan(text, [&](XmlEvent const& event) { handle(event); });
        return std::move(m_cells);
    }

private:
    // The master's formula text without a leading "=", and the cell that the offsets of sharing
    // cells are measured from.
    struct Master {
        std::string formula;
        CellReference at;
    };

    void handle(XmlEvent const& event)
    {
        auto const local = xml_local_name(event.name);
        switch (event.kind) {
        case XmlEventKind::Start:
            if (local == "c") {
                start_cell(event);
            } else if (local == "f") {
                m_in_formula = true;
                read_formula_attributes(event);
            } else if (local == "v") {
                m_in_value = true;
            } else if (local == "t") {
                m_in_text = true;
            }
            break;
        case XmlEventKind::Empty:
            // An empty "f" such as t="shared" si="0" has no text, only the index.
            if (local == "f")
                read_formula_attributes(event);
            break;
        case XmlEventKind::End:
            if (local == "f")
                m_in_formula = false;
            else if (local == "v")
                m_in_value = false;
            else if (local == "t")
                m_in_text = false;
            else if (local == "c")
                end_cell();
            break;
        case XmlEventKind::Text:
            if (m_in_formula || m_in_value || m_in_text) {
                if (auto unescaped = xml_text_content(event.content))
                    (m_in_formula ? m_formula : m_value).append(*unescaped);
            }
            break;
        default:
            break;
        }
    }

    void start_cell(XmlEvent const& event)
    {
        // All cell state is cleared here, so nothing carries over from the previous cell.
        m_reference.clear();
        m_type.clear();
        m_formula.clear();
        m_value.clear();
        m_shared_index.reset();
        for (auto const& attribute : xml_attributes(event)) {
            auto const name = xml_local_name(attribute.name);
            if (name == "r")
                m_reference = ascii_upper(attribute.value);
            else if (name == "t")
                m_type = attribute.value;
        }
    }

    void read_formula_attributes(XmlEvent const& event)
    {
        bool shared = false;
        std::optional<std::string> index;
        for (auto const& attribute : xml_attributes(event)) {
            auto const name = xml_local_name(attribute.name);
            if (name == "t")
                shared = attribute.value == "shared";
            else if (name == "si")
                index = std::string(attribute.value);
        }
        // The index is kept only for t="shared"; any other formula type leaves it unset.
        if (shared && index)
            m_shared_index = index;
    }

    // A cell that shares a formula gets the master's, moved by the offset between the two cells.
    std::optional<std::string> shared_formula() const
    {
        if (!m_shared_index)
            return std::nullopt;
        auto const master = m_masters.find(*m_shared_index);
        auto const here = parse_cell_reference(m_reference);
        if (master == m_masters.end() || !here)
            return std::nullopt;
        // Example: a master at B2 with "A1+1" and a cell at B4 give rows 2 and columns 0, so
        // "A3+1".
        auto const rows = static_cast<std::int64_t>(here->row) - static_cast<std::int64_t>(master->second.at.row);
        auto const columns = static_cast<std::int64_t>(here->column) - static_cast<std::int64_t>(master->second.at.column);
        return shift_formula(master->second.formula, rows, columns);
    }

    void end_cell()
    {
        // A cell without an "r" attribute is dropped entirely.
        if (m_reference.empty())
            return;
        std::string text;
        if (!m_formula.empty()) {
            text = "=" + m_formula;
            // A cell with its own formula text and a shared index is a master; emplace keeps the
            // first master for each index.
            if (m_shared_index) {
                if (auto const at = parse_cell_reference(m_reference))
                    m_masters.emplace(*m_shared_index, Master { m_formula, *at });
            }
        } else if (auto formula = shared_formula()) {
            text = "=" + *formula;
        } else if (m_type == "s") {
            // The value may have surrounding white space and a "+"; an unreadable or out-of-range
            // index drops the cell.
            auto const index = shared_string_index(trim_white_space(m_value));
            if (!index || *index >= m_shared_strings.size())
                return;
            text = m_shared_strings[*index];
        } else if (m_type.empty() || m_type == "n") {
            // Other programs store numbers in spellings of their own ("1E-10", "2.2999999999999998"):
            // the sheet gets the spelling that a save writes back as a number, where the one stored
            // would be kept as text.
            text = spreadsheet_number_text(m_value).value_or(m_value);
        } else {
            // Any other cell type keeps the collected text unchanged.
            text = m_value;
        }
        // Empty results are neither stored nor counted.
        if (text.empty())
            return;
        m_cells[m_reference] = std::move(text);
        ++m_total_cells;
    }

    static std::optional<std::size_t> shared_string_index(std::string_view text)
    {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        // Only up to 18 digits after an optional "+" are accepted; anything else gives no index.
        if (text.empty() || text.size() > 18)
            return std::nullopt;
        std::size_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<std::size_t>(c - '0');
        }
        return value;
    }

    std::vector<std::string> const& m_shared_strings;
    std::uint64_t& m_total_cells;
    std::map<std::string, std::string> m_cells;
    std::map<std::string, Master> m_masters;
    std::string m_reference, m_type, m_formula, m_value;
    std::optional<std::string> m_shared_index;
    bool m_in_formula = false, m_in_value = false, m_in_text = false;
};

} // namespace

Result<XlsxReadResult> read_xlsx(std::string const& path)
{
    auto const start = std::chrono::steady_clock::now();
    XlsxReadResult result;
    result.title = document_title(path, texts::XLSX_DEFAULT_TITLE);
    // The archive is opened once, and every part below is read from it.
    auto const archive = VONE_TRY(ZipReader::open(path, { texts::XLSX_OPEN_FAILED, texts::XLSX_INVALID_ARCHIVE }));

    // Every part is read as far as it can be; a part that is missing or broken reads as empty.
    auto const part = [&](std::string_view name) -> std::string {
        auto const index = archive.find(name);
        return index ? archive.read_text(*index).text : std::string();
    };
    // These three parts are read first, because sheet planning and cell text depend on them.
    auto const shared_strings = scan_shared_strings(part("xl/sharedStrings.xml"));
    auto const workbook = scan_workbook(part("xl/workbook.xml"));
    auto const targets = scan_relationships(part("xl/_rels/workbook.xml.rels"));

    std::vector<std::string> entries;
    for (std::size_t i = 0; i < archive.entry_count(); ++i) {
        // An entry whose name cannot be read is skipped.
        if (auto name = archive.entry_name(i); name && is_worksheet_entry(*name))
            entries.push_back(std::move(*name));
    }
    for (auto& sheet : plan_sheets(std::move(entries), workbook, targets)) {
        // A new scan for each sheet keeps masters and cell state from crossing sheets, while every
        // sheet adds to result.total_cells.
        WorksheetScan worksheet(shared_strings, result.total_cells);
        result.sheets.push_back({ std::move(sheet.name), worksheet.run(part(sheet.entry)) });
    }
    // With no worksheet entries at all, the result still holds one empty sheet named with the
    // default numbered 1.
    if (result.sheets.empty())
        result.sheets.push_back({ fill(texts::XLSX_SHEET_NAME, 1), {} });
    result.elapsed_ms = elapsed_ms_since(start);
    return result;
}

} // namespace vone::docs
