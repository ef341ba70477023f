// Saves the sheet model as a minimal spreadsheet package: each non-empty cell as a formula, a number
// or an inline string, with no styles and no shared strings.
#pragma once

#include "office_records.h"

#include "core/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vone::docs {

// Returns the size in bytes of the written file.
Result<std::uint64_t> write_xlsx(std::string const& path, std::vector<SheetData> sheets);

// The sheetData content of one worksheet: rows in order, cells in column order.
std::string xlsx_sheet_rows(std::map<std::string, std::string> const& cells);

} // namespace vone::docs
