// Reads a spreadsheet package into the sheet model: each worksheet's name and its cells' texts, a
// formula given as "=" followed by its text.
#pragma once

#include "office_records.h"

#include "core/result.h"

#include <string>

namespace vone::docs {

Result<XlsxReadResult> read_xlsx(std::string const& path);

} // namespace vone::docs
