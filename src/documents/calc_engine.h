// The spreadsheet formula engine: evaluates every cell of a sheet in one call, following references
// and ranges, marking cycles, and computing each cell at most once.
#pragma once

#include "calc_records.h"
#include "calc_value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vone::docs {

// The most cells a range stands for; the rest of a larger rectangle is dropped.
inline constexpr std::uint64_t CALC_RANGE_LIMIT = 50'000;

// Formulas nested deeper than this (parentheses and function calls within one formula) show
// "#NUM!": evaluation recurses on the thread's stack, which must stay bounded whatever is typed.
inline constexpr std::size_t CALC_MAX_NESTING = 200;

// A rectangle of cells, listed row by row, cut to CALC_RANGE_LIMIT names. Names are produced on
// demand so that a range of 50,000 cells costs no memory until a function reads it.
class CalcRange {
public:
    CalcRange() = default;
    CalcRange(std::uint64_t first_row, std::uint64_t last_row, std::uint64_t first_column, std::uint64_t last_column);

    std::uint64_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::string name(std::uint64_t index) const; // such as B3

private:
    std::uint64_t m_first_row = 0;
    std::uint64_t m_first_column = 0;
    std::uint64_t m_width = 0;
    std::uint64_t m_count = 0;
};

// One argument of a function call: a computed value, or a range computed only when read.
struct CalcArg {
    enum class Kind { Value, Range };
    Kind kind = Kind::Value;
    CalcValue value;
    CalcRange range;
};

// Everything one evaluation keeps; it lives for one sheet.
struct CalcContext {
    std::unordered_map<std::string, std::string> raw_cells; // upper-cased input key -> raw text
    std::unordered_map<std::string, CalcValue> memo;        // normalised cell name -> value
    std::unordered_set<std::string> in_progress;            // normalised names being computed
    std::size_t depth = 0;                                  // evaluation levels on the stack now
};

// (row index, column index), both 0-based, of a reference such as B3 or $b$3.
std::optional<std::pair<std::uint64_t, std::uint64_t>> calc_parse_cell_ref(std::string_view text);

// The letters of a 0-based column index: 0 is A, 25 is Z, 26 is AA.
std::string calc_column_letters(std::uint64_t column);

// The range between two corners written as identifiers; empty when either is no cell reference.
CalcRange calc_expand_range(std::string_view first, std::string_view second);

// The value of the cell named by a reference as written (A1, $A$1, a1). Called with a fresh or idle
// context it computes whatever the cell needs; called by a function during a formula's evaluation it
// may unwind with the engine's own signal to compute a deep cell first, which the engine catches.
CalcValue calc_eval_cell(CalcContext& context, std::string_view reference);

CalcSheetResult calc_evaluate_sheet(std::map<std::string, std::string> const& cells);

} // namespace vone::docs
