#include "calc_engine.h"

#include "calc_functions.h"
#include "calc_lexer.h"
#include "unicode_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>

namespace vone::docs {

namespace {

// A formula cell reached this many levels deep is not computed there: the evaluation in progress is
// abandoned and restarted once that cell has been computed from a shallow stack (see
// CalcContext::deferred). This keeps chains of any length (A1 refers to A2, which refers to A3 …)
// within the thread's stack. Nothing observable is lost by restarting: evaluation has no effect
// besides the memo, which only ever holds finished cells, and once a cell is deferred every cell asked
// for gives an empty value at once, unmemoised, so that the abandoned evaluation ends quickly. This is
// a flag rather than an exception, as unwinding hundreds of frames for every stretch of a long chain
// cost more than computing the chain.
constexpr std::size_t DEFER_DEPTH = 200;

// Thrown when one formula nests more than CALC_MAX_NESTING levels; caught by that formula's
// evaluation, which then gives "#NUM!".
struct NestingTooDeep { };

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string normalise(std::string_view reference)
{
    std::string out;
    out.reserve(reference.size());
    for (char c : reference) {
        if (c != '$')
            out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return out;
}

class DepthGuard {
public:
    explicit DepthGuard(CalcContext& context)
        : m_context(context)
    {
        ++m_context.depth;
    }
    ~DepthGuard() { --m_context.depth; }
    DepthGuard(DepthGuard const&) = delete;
    DepthGuard& operator=(DepthGuard const&) = delete;

private:
    CalcContext& m_context;
};

// Marks a cell as being computed, and removes the mark when its computation ends, finished or
// abandoned.
class InProgressMark {
public:
    InProgressMark(CalcContext& context, CalcCell& cell)
        : m_context(context)
        , m_cell(cell)
    {
        m_cell.in_progress = true;
        ++m_context.in_progress_count;
    }
    ~InProgressMark()
    {
        m_cell.in_progress = false;
        --m_context.in_progress_count;
    }
    InProgressMark(InProgressMark const&) = delete;
    InProgressMark& operator=(InProgressMark const&) = delete;

private:
    CalcContext& m_context;
    CalcCell& m_cell;
};

// The number of the cell with this normalised name, added when first named. A name written the way
// ranges list cells (B3: no "$", no leading zero) is also found by its position.
std::uint32_t cell_number(CalcContext& context, std::string name)
{
    auto [found, added] = context.cell_by_name.try_emplace(name, static_cast<std::uint32_t>(context.cells.size()));
    if (!added)
        return found->second;
    if (auto position = calc_parse_cell_ref(name); position && position->first <= UINT32_MAX
        && position->second <= UINT32_MAX
        && calc_column_letters(position->second) + std::to_string(position->first + 1) == name)
        context.cell_by_position.emplace(position->first << 32 | position->second, found->second);
    context.cells.emplace_back().name = std::move(name);
    return found->second;
}

bool values_equal(CalcValue const& a, CalcValue const& b)
{
    if (a.kind == CalcValue::Kind::Number && b.kind == CalcValue::Kind::Number)
        return std::fabs(a.number - b.number) < 1e-10;
    return calc_text_equal(calc_value_to_text(a), calc_value_to_text(b));
}

bool values_differ(CalcValue const& a, CalcValue const& b)
{
    // Written out rather than as !values_equal so that a NaN makes both tests false.
    if (a.kind == CalcValue::Kind::Number && b.kind == CalcValue::Kind::Number)
        return std::fabs(a.number - b.number) >= 1e-10;
    return !calc_text_equal(calc_value_to_text(a), calc_value_to_text(b));
}

bool compare(std::string_view op, CalcValue const& a, CalcValue const& b)
{
    if (op == "=" || op == "==")
        return values_equal(a, b);
    if (op == "<>" || op == "!=")
        return values_differ(a, b);
    double const x = calc_value_to_number(a);
    double const y = calc_value_to_number(b);
    if (op == "<")
        return x < y;
    if (op == ">")
        return x > y;
    if (op == "<=")
        return x <= y;
    return x >= y;
}

CalcValue eval_cell_here(CalcContext& context, std::uint32_t number, std::string_view reference);

// Reads a formula in one forward pass, computing as it reads; no syntax tree is built. Operator
// chains are read in loops, so only parentheses and function calls nest on the stack.
class CalcParser {
public:
    CalcParser(CalcContext& context, CalcFormula& formula)
        : m_context(context)
        , m_tokens(formula.tokens)
        , m_cells(formula.cells)
    {
    }

    CalcValue parse_comparison()
    {
        CalcValue left = parse_concat();
        while (auto op = take_operator({ "=", "==", "<>", "!=", "<", ">", "<=", ">=" })) {
            CalcValue const right = parse_concat();
            left = CalcValue::make_bool(compare(*op, left, right));
        }
        return left;
    }

private:
    CalcValue parse_concat()
    {
        CalcValue left = parse_additive();
        while (take_operator({ "&" })) {
            CalcValue const right = parse_additive();
            left = CalcValue::make_text(calc_value_to_text(left) + calc_value_to_text(right));
        }
        return left;
    }

    CalcValue parse_additive()
    {
        CalcValue left = parse_multiplicative();
        while (auto op = take_operator({ "+", "-" })) {
            double const a = calc_value_to_number(left);
            double const b = calc_value_to_number(parse_multiplicative());
            left = CalcValue::make_number(*op == "+" ? a + b : a - b);
        }
        return left;
    }

    CalcValue parse_multiplicative()
    {
        CalcValue left = parse_power();
        while (auto op = take_operator({ "*", "/" })) {
            double const a = calc_value_to_number(left);
            double const b = calc_value_to_number(parse_power());
            if (*op == "*")
                left = CalcValue::make_number(a * b);
            else if (b == 0)
                left = CalcValue::make_error(std::string(CALC_DIV_ZERO));
            else
                left = CalcValue::make_number(a / b);
        }
        return left;
    }

    // "^" groups to the right: the operands are collected, then combined from the last one back.
    CalcValue parse_power()
    {
        std::vector<CalcValue> operands;
        operands.push_back(parse_primary());
        while (take_operator({ "^" }))
            operands.push_back(parse_primary());
        CalcValue result = std::move(operands.back());
        for (std::size_t i = operands.size() - 1; i-- > 0;)
            result = CalcValue::make_number(std::pow(calc_value_to_number(operands[i]), calc_value_to_number(result)));
        return result;
    }

    CalcValue parse_primary()
    {
        CalcToken const* token = current();
        if (!token)
            return CalcValue::make_empty();
        switch (token->kind) {
        case CalcToken::Kind::Num:
            ++m_position;
            return CalcValue::make_number(token->number);
        case CalcToken::Kind::Str:
            ++m_position;
            return CalcValue::make_text(token->text);
        case CalcToken::Kind::Op:
            if (token->text == "+" || token->text == "-")
                return parse_signed();
            ++m_position;
            return CalcValue::make_empty();
        case CalcToken::Kind::LParen: {
            ++m_position;
            Nesting const nesting(*this);
            CalcValue value = parse_comparison();
            if (current_is(CalcToken::Kind::RParen)) // a missing ")" is accepted
                ++m_position;
            return value;
        }
        case CalcToken::Kind::RParen:
        case CalcToken::Kind::Sep:
        case CalcToken::Kind::Colon:
            ++m_position;
            return CalcValue::make_empty();
        case CalcToken::Kind::Ident:
            break;
        }
        if (is_at(m_position + 1, CalcToken::Kind::LParen))
            return parse_call();
        std::uint32_t& cell = m_cells[m_position];
        ++m_position;
        std::string const& name = token->text;
        if (calc_text_equal(name, "true") || calc_text_equal(name, "vrai"))
            return CalcValue::make_bool(true);
        if (calc_text_equal(name, "false") || calc_text_equal(name, "faux"))
            return CalcValue::make_bool(false);
        if (cell == 0)
            cell = calc_parse_cell_ref(name) ? cell_number(m_context, normalise(name)) + 1 : CalcFormula::NOT_A_CELL;
        if (cell != CalcFormula::NOT_A_CELL)
            return eval_cell_here(m_context, cell - 1, name);
        return CalcValue::make_error(calc_unknown_name(name));
    }

    // A run of unary signs, read in a loop: each sign gives the number of what follows, negated for
    // "-", so only the count of minus signs matters once the operand is read.
    CalcValue parse_signed()
    {
        bool negate = false;
        while (current_is(CalcToken::Kind::Op) && (current()->text == "+" || current()->text == "-")) {
            negate ^= current()->text == "-";
            ++m_position;
        }
        double const x = calc_value_to_number(parse_primary());
        return CalcValue::make_number(negate ? -x : x);
    }

    CalcValue parse_call()
    {
        std::string const name = current()->text;
        m_position += 2; // the name and "("
        Nesting const nesting(*this);
        std::vector<CalcArg> args;
        if (current_is(CalcToken::Kind::RParen)) {
            ++m_position;
        } else {
            for (;;) {
                if (current_is(CalcToken::Kind::Ident) && is_at(m_position + 1, CalcToken::Kind::Colon)
                    && is_at(m_position + 2, CalcToken::Kind::Ident)) {
                    CalcArg arg;
                    arg.kind = CalcArg::Kind::Range;
                    arg.range = calc_expand_range(m_tokens[m_position].text, m_tokens[m_position + 2].text);
                    args.push_back(std::move(arg));
                    m_position += 3;
                } else {
                    CalcArg arg;
                    arg.value = parse_comparison();
                    args.push_back(std::move(arg));
                }
                if (current_is(CalcToken::Kind::Sep)) {
                    ++m_position;
                    continue;
                }
                if (current_is(CalcToken::Kind::RParen))
                    ++m_position;
                break;
            }
        }
        return calc_call_function(m_context, name, args);
    }

    // One level of parentheses or of a function call.
    class Nesting {
    public:
        explicit Nesting(CalcParser& parser)
            : m_parser(parser)
            , m_depth(parser.m_context)
        {
            if (m_parser.m_nesting >= CALC_MAX_NESTING)
                throw NestingTooDeep {};
            ++m_parser.m_nesting;
        }
        ~Nesting() { --m_parser.m_nesting; }
        Nesting(Nesting const&) = delete;
        Nesting& operator=(Nesting const&) = delete;

    private:
        CalcParser& m_parser;
        DepthGuard m_depth;
    };

    CalcToken const* current() const { return m_position < m_tokens.size() ? &m_tokens[m_position] : nullptr; }
    bool is_at(std::size_t position, CalcToken::Kind kind) const
    {
        return position < m_tokens.size() && m_tokens[position].kind == kind;
    }
    bool current_is(CalcToken::Kind kind) const { return is_at(m_position, kind); }

    // Consumes the current token when it is one of the given operators and returns its text.
    std::optional<std::string_view> take_operator(std::initializer_list<std::string_view> operators)
    {
        if (!current_is(CalcToken::Kind::Op))
            return std::nullopt;
        std::string const& text = m_tokens[m_position].text;
        if (std::find(operators.begin(), operators.end(), text) == operators.end())
            return std::nullopt;
        ++m_position;
        return text;
    }

    CalcContext& m_context;
    std::vector<CalcToken> const& m_tokens;
    std::vector<std::uint32_t>& m_cells;
    std::size_t m_position = 0;
    std::size_t m_nesting = 0;
};

CalcFormula read_formula(std::string_view text)
{
    CalcFormula formula { calc_tokenize(text), {} };
    formula.cells.assign(formula.tokens.size(), 0);
    return formula;
}

CalcValue formula_value(CalcContext& context, CalcFormula& formula)
{
    CalcParser parser(context, formula);
    try {
        return parser.parse_comparison(); // tokens left over are ignored
    } catch (NestingTooDeep const&) {
        return CalcValue::make_error(std::string(CALC_NUM));
    }
}

CalcValue literal_value(std::string const& raw, std::string_view trimmed)
{
    std::string cleaned;
    for (char c : trimmed) {
        if (c != ' ')
            cleaned.push_back(c == ',' ? '.' : c);
    }
    if (auto number = calc_read_number(cleaned))
        return CalcValue::make_number(*number);
    return CalcValue::make_text(raw);
}

// Computes one cell on the current stack, or defers it when the stack is already deep. The cell's
// text is the input's under its normalised name, or else under the reference as written.
CalcValue eval_cell_here(CalcContext& context, std::uint32_t number, std::string_view reference)
{
    CalcCell& cell = context.cells[number];
    if (context.deferred)
        return CalcValue::make_empty();
    if (cell.value)
        return *cell.value;
    if (cell.in_progress)
        return CalcValue::make_error(std::string(CALC_CIRCULAR));
    CalcValue value;
    {
        InProgressMark const mark(context, cell);
        if (!cell.raw_looked_up) {
            if (auto raw = context.raw_cells.find(cell.name); raw != context.raw_cells.end())
                cell.raw = &raw->second;
            cell.raw_looked_up = true;
        }
        std::string const* raw = cell.raw;
        if (!raw) {
            if (auto written = context.raw_cells.find(std::string(reference)); written != context.raw_cells.end())
                raw = &written->second;
        }
        if (raw) {
            // The formula of the cell's own text is read once; one found through another spelling
            // of the reference (rare) is read each time.
            std::optional<CalcFormula> once;
            CalcFormula* formula = raw == cell.raw && cell.formula ? &*cell.formula : nullptr;
            if (!formula) {
                std::string const trimmed = trim_white_space(*raw);
                if (trimmed.starts_with('=')) {
                    auto& kept = raw == cell.raw ? cell.formula : once;
                    kept = read_formula(std::string_view(trimmed).substr(1));
                    formula = &*kept;
                } else if (!trimmed.empty()) {
                    value = literal_value(*raw, trimmed);
                }
            }
            if (formula) {
                if (context.depth >= DEFER_DEPTH) {
                    context.deferred = CalcDeferral { number, std::string(reference) };
                    return CalcValue::make_empty();
                }
                DepthGuard const depth(context);
                value = formula_value(context, *formula);
                if (context.deferred)
                    return CalcValue::make_empty();
            }
        }
    }
    cell.value = value;
    return value;
}

// Computes a cell from a shallow stack. Cells deferred on the way are computed first, newest first;
// while one waits, it stays marked as in progress, so a cycle through it still shows "#CIRC!".
CalcValue eval_cell_from_top(CalcContext& context, std::uint32_t number, std::string_view reference)
{
    std::vector<CalcDeferral> waiting { { number, std::string(reference) } };
    for (;;) {
        CalcValue value = eval_cell_here(context, waiting.back().cell, waiting.back().reference);
        if (context.deferred) {
            context.cells[waiting.back().cell].in_progress = true;
            ++context.in_progress_count;
            waiting.push_back(std::move(*context.deferred));
            context.deferred.reset();
            continue;
        }
        waiting.pop_back();
        if (waiting.empty())
            return value;
        context.cells[waiting.back().cell].in_progress = false;
        --context.in_progress_count;
    }
}

CalcValue eval_cell(CalcContext& context, std::uint32_t number, std::string_view reference)
{
    if (context.depth == 0)
        return eval_cell_from_top(context, number, reference);
    return eval_cell_here(context, number, reference);
}

} // namespace

CalcRange::CalcRange(
    std::uint64_t first_row, std::uint64_t last_row, std::uint64_t first_column, std::uint64_t last_column)
    : m_first_row(first_row)
    , m_first_column(first_column)
{
    // A rectangle wider than the limit lists only cells of its first row, so capping the width
    // (which may not even fit in 64 bits for absurd column letters) changes nothing in the list.
    std::uint64_t const width_less_one = last_column - first_column;
    m_width = width_less_one >= CALC_RANGE_LIMIT ? CALC_RANGE_LIMIT : width_less_one + 1;
    std::uint64_t const height = std::min<std::uint64_t>(last_row - first_row, CALC_RANGE_LIMIT) + 1;
    m_count = std::min<std::uint64_t>(m_width * height, CALC_RANGE_LIMIT);
}

std::string CalcRange::name(std::uint64_t index) const
{
    return calc_column_letters(m_first_column + index % m_width) + std::to_string(m_first_row + index / m_width + 1);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> calc_parse_cell_ref(std::string_view text)
{
    std::string const name = normalise(text);
    std::size_t letters = 0;
    while (letters < name.size() && is_ascii_letter(name[letters]))
        ++letters;
    if (letters == 0 || letters == name.size())
        return std::nullopt;
    std::uint64_t column = 0; // wraps on absurdly long letter runs, as no column limit is checked
    for (std::size_t i = 0; i < letters; ++i)
        column = column * 26 + static_cast<std::uint64_t>(name[i] - 'A' + 1);
    std::uint64_t row = 0;
    for (std::size_t i = letters; i < name.size(); ++i) {
        if (!is_digit(name[i]))
            return std::nullopt;
        std::uint64_t const digit = static_cast<std::uint64_t>(name[i] - '0');
        if (row > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        row = row * 10 + digit;
    }
    if (row == 0)
        return std::nullopt;
    return std::pair { row - 1, column - 1 };
}

std::string calc_column_letters(std::uint64_t column)
{
    std::string letters;
    for (std::uint64_t k = column + 1; k > 0; k = (k - 1) / 26)
        letters.push_back(static_cast<char>('A' + (k - 1) % 26));
    std::reverse(letters.begin(), letters.end());
    return letters;
}

CalcRange calc_expand_range(std::string_view first, std::string_view second)
{
    auto const a = calc_parse_cell_ref(first);
    auto const b = calc_parse_cell_ref(second);
    if (!a || !b)
        return {};
    return CalcRange(std::min(a->first, b->first), std::max(a->first, b->first), std::min(a->second, b->second),
        std::max(a->second, b->second));
}

CalcValue calc_eval_cell(CalcContext& context, std::string_view reference)
{
    return eval_cell(context, cell_number(context, normalise(reference)), reference);
}

CalcValue calc_eval_range_cell(CalcContext& context, CalcRange const& range, std::uint64_t index)
{
    std::uint64_t const row = range.row(index);
    std::uint64_t const column = range.column(index);
    if (row <= UINT32_MAX && column <= UINT32_MAX) {
        if (auto known = context.cell_by_position.find(row << 32 | column); known != context.cell_by_position.end())
            return eval_cell(context, known->second, context.cells[known->second].name);
    }
    return calc_eval_cell(context, range.name(index));
}

CalcSheetResult calc_evaluate_sheet(std::map<std::string, std::string> const& cells)
{
    auto const start = std::chrono::steady_clock::now();
    CalcContext context;
    for (auto const& [key, raw] : cells)
        context.raw_cells[calc_ascii_upper(key)] = raw;
    std::vector<std::string> keys;
    keys.reserve(context.raw_cells.size());
    for (auto const& entry : context.raw_cells)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end()); // any order is correct; a fixed one makes replies repeatable

    CalcSheetResult result;
    for (auto const& key : keys) {
        CalcValue const value = calc_eval_cell(context, key);
        if (value.is_finite_number())
            result.numeric.emplace_back(key, value.number);
        result.values.emplace_back(key, calc_value_to_text(value));
    }
    auto const elapsed = std::chrono::steady_clock::now() - start;
    result.evaluated_count = keys.size();
    result.elapsed_us = elapsed.count() < 0
        ? 0
        : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    return result;
}

} // namespace vone::docs
