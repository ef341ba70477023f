// The spreadsheet formula engine: evaluates every cell of a sheet in one call, following references
// and ranges, marking cycles, and computing each cell at most once.
#pragma once

#include "calc_lexer.h"
#include "calc_records.h"
#include "calc_value.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::uint64_t row(std::uint64_t index) const { return m_first_row + index / m_width; }
    std::uint64_t column(std::uint64_t index) const { return m_first_column + index % m_width; }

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

// A formula read into tokens once per evaluation, with the cell each reference token names once it
// has been looked up (0 before, NOT_A_CELL for a name that is no cell, else the cell's index + 1).
struct CalcFormula {
    static constexpr std::uint32_t NOT_A_CELL = UINT32_MAX;
    std::vector<CalcToken> tokens;
    std::vector<std::uint32_t> cells;
};

// What the evaluation knows of one cell name (its normalised form: upper case, without "$").
struct CalcCell {
    std::string name;
    std::optional<CalcValue> value; // once computed
    bool in_progress = false;
    bool raw_looked_up = false;
    std::string const* raw = nullptr;   // the input's text under the normalised name, if any
    std::optional<CalcFormula> formula; // the tokens of that text when it is a formula
};

// A formula cell found too deep on the stack, to be computed first from a shallow one.
struct CalcDeferral {
    std::uint32_t cell;
    std::string reference;
};

// Everything one evaluation keeps; it lives for one sheet. Cells are numbered as they are first
// named, so that formulas and ranges reach them by number instead of by a name built each time.
struct CalcContext {
    std::unordered_map<std::string, std::string> raw_cells; // upper-cased input key -> raw text
    std::deque<CalcCell> cells;                             // never moved once added
    std::unordered_map<std::string, std::uint32_t> cell_by_name;
    std::unordered_map<std::uint64_t, std::uint32_t> cell_by_position; // row << 32 | column, for B3-style names
    std::size_t in_progress_count = 0; // cells being computed now
    std::size_t depth = 0;             // evaluation levels on the stack now
    std::optional<CalcDeferral> deferred; // set while an evaluation is being abandoned
};

// (row index, column index), both 0-based, of a reference such as B3 or $b$3.
std::optional<std::pair<std::uint64_t, std::uint64_t>> calc_parse_cell_ref(std::string_view text);

// The letters of a 0-based column index: 0 is A, 25 is Z, 26 is AA.
std::string calc_column_letters(std::uint64_t column);

// The range between two corners written as identifiers; empty when either is no cell reference.
CalcRange calc_expand_range(std::string_view first, std::string_view second);

// The value of the cell named by a reference as written (A1, $A$1, a1). Called with a fresh or idle
// context it computes whatever the cell needs; called by a function during a formula's evaluation it
// may give an empty value while context.deferred is set, the engine's own signal to compute a deep
// cell first, after which the engine computes the formula again.
CalcValue calc_eval_cell(CalcContext& context, std::string_view reference);

// The value of one cell of a range, as calc_eval_cell(context, range.name(index)) gives it.
CalcValue calc_eval_range_cell(CalcContext& context, CalcRange const& range, std::uint64_t index);

CalcSheetResult calc_evaluate_sheet(std::map<std::string, std::string> const& cells);

} // namespace vone::docs
