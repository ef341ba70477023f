// Shared formulas of a worksheet: one master cell holds the formula text and the cells that share
// it hold only its index, their formula being the master's with relative references moved by the
// offset between the two cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::docs {

// The formula with every relative part of its references (A1, A:C, 1:5) moved by the offsets;
// parts marked with "$", function names, strings and sheet names are left as they are. A reference
// moved off the sheet becomes "#REF!".
std::string shift_formula(std::string_view formula, std::int64_t row_offset, std::int64_t column_offset);

} // namespace vone::docs
