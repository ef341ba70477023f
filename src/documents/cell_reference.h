// Cell references in the A1 style: column letters then a row number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::docs {

// The largest column (XFD) and row of a worksheet.
inline constexpr std::uint64_t MAX_COLUMN = 16384;
inline constexpr std::uint64_t MAX_ROW = 1048576;

struct CellReference {
    std::uint64_t column = 0; // A = 1, Z = 26, AA = 27 ...; wraps around past 13 letters
    std::uint64_t row = 0;
};

// One or more ASCII letters (either case), an optional "+", then one or more digits forming an
// unsigned 64-bit number (leading zeros allowed, 0 included). Anything else is not a reference.
std::optional<CellReference> parse_cell_reference(std::string_view text);

// The column number of letters, and the letters of a column number (1 = "A").
std::uint64_t column_number(std::string_view letters);
std::string column_letters(std::uint64_t column);

// "B7" for column 2, row 7.
std::string canonical_reference(CellReference reference);

} // namespace vone::docs
