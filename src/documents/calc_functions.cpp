/*
 * Implements the functions a formula can call and the criterion test used by COUNTIF and SUMIF.
 * calc_call_function upper-cases the name, finds it in a table of English and French aliases, and
 * dispatches through one switch. Each argument arrives as a computed value or as a range. A
 * range's cells are computed only when a function reads them through calc_eval_range_cell, which
 * runs the engine for those cells inside the current evaluation. Single-value readers take a
 * range's top-left cell; list readers walk it row by row.
 */
#include "calc_functions.h"

#include "core/c_handle.h"
#include "unicode_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <unicode/ucasemap.h>

namespace vone::docs {

namespace {

using Kind = CalcValue::Kind;
using Args = std::vector<CalcArg>;

CalcValue number(double x) { return CalcValue::make_number(x); }
CalcValue error(std::string_view code) { return CalcValue::make_error(std::string(code)); }

// Single value: a range stands for its top-left cell, and its other cells are not computed.
CalcValue calc_eval_arg(CalcContext& context, CalcArg const& arg)
{
    if (arg.kind == CalcArg::Kind::Value)
        return arg.value;
    // A range whose corners were not cell references is empty, so it must not be read at index 0.
    if (arg.range.empty())
        return CalcValue::make_empty();
    return calc_eval_range_cell(context, arg.range, 0);
}

// All values, ranges listed cell by cell.
std::vector<CalcValue> calc_flatten_args(CalcContext& context, Args::const_iterator first, Args::const_iterator last)
{
    std::vector<CalcValue> values;
    for (auto arg = first; arg != last; ++arg) {
        if (arg->kind == CalcArg::Kind::Value) {
            values.push_back(arg->value);
            continue;
        }
        // Every cell of the range is computed here in row order, up to CALC_RANGE_LIMIT of them.
        for (std::uint64_t i = 0; i < arg->range.size(); ++i)
            values.push_back(calc_eval_range_cell(context, arg->range, i));
    }
    return values;
}

std::vector<CalcValue> flatten_all(CalcContext& context, Args const& args)
{
    return calc_flatten_args(context, args.begin(), args.end());
}

// The caller must ensure index < args.size(); criteria_function checks the count before each use.
std::vector<CalcValue> flatten_one(CalcContext& context, Args const& args, std::size_t index)
{
    return calc_flatten_args(context, args.begin() + static_cast<std::ptrdiff_t>(index),
        args.begin() + static_cast<std::ptrdiff_t>(index + 1));
}

// Unlike num, this reading keeps the blanks inside a text, so "1 000" is no number here.
std::vector<double> cell_values_as_numbers(std::vector<CalcValue> const& values)
{
    // Numbers pass as they are, TRUE and FALSE become 1 and 0, and a text counts only when
    // calc_read_number accepts it; any other kind is dropped. For example, {3, TRUE, empty} gives
    // {3, 1}.
    std::vector<double> numbers;
    for (auto const& value : values) {
        if (value.kind == Kind::Number) {
            numbers.push_back(value.number);
        } else if (value.kind == Kind::Bool) {
            numbers.push_back(value.truth ? 1 : 0);
        } else if (value.kind == Kind::Text) {
            std::string text = trim_white_space(value.text);
            // A decimal comma is accepted by turning it into a point, so "2,5" is read as "2.5".
            std::replace(text.begin(), text.end(), ',', '.');
            if (auto read = calc_read_number(text))
                numbers.push_back(*read);
        }
    }
    return numbers;
}

std::vector<double> calc_collect_numbers(CalcContext& context, Args const& args)
{
    return cell_values_as_numbers(flatten_all(context, args));
}

// A missing argument yields the given default, which lets MOD and POWER default their second
// operand to 1.
double arg_number(CalcContext& context, Args const& args, std::size_t index, double missing)
{
    return index < args.size() ? calc_value_to_number(calc_eval_arg(context, args[index])) : missing;
}

std::int32_t arg_int(CalcContext& context, Args const& args, std::size_t index)
{
    double const x = arg_number(context, args, index, 0);
    if (std::isnan(x))
        return 0;
    // Truncation toward zero and then clamping keep the cast defined: 2.9 gives 2, -2.9 gives -2,
    // and 1e12 gives INT32_MAX. NaN is handled above because clamping cannot bound it.
    double const clamped = std::clamp(std::trunc(x), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
        static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(clamped);
}

std::size_t count_nonempty(std::vector<CalcValue> const& values)
{
    return static_cast<std::size_t>(std::count_if(values.begin(), values.end(), [](CalcValue const& value) {
        // A value whose text form is empty, such as the text "", is not counted.
        return value.kind != Kind::Empty && !calc_value_to_text(value).empty();
    }));
}

double sum(std::vector<double> const& numbers)
{
    double total = 0;
    for (double x : numbers)
        total += x;
    return total;
}

// The criterion's number after its operator: trimmed, decimal comma accepted, blanks not removed.
std::optional<double> criterion_number(std::string_view rest)
{
    std::string text = trim_white_space(rest);
    std::replace(text.begin(), text.end(), ',', '.');
    return calc_read_number(text);
}

CalcValue criteria_function(CalcContext& context, Args const& args, bool summing)
{
    // COUNTIF and SUMIF need at least the range and the criterion.
    if (args.size() < 2)
        return error(CALC_ARGS);
    std::vector<CalcValue> const values = flatten_one(context, args, 0);
    // The criterion is read as text even when it is a number, and calc_criterion_match parses it.
    std::string const criterion = calc_value_to_text(calc_eval_arg(context, args[1]));
    if (!summing) {
        return number(static_cast<double>(std::count_if(values.begin(), values.end(),
            [&](CalcValue const& value) { return calc_criterion_match(value, criterion); })));
    }
    // Without a third argument, SUMIF sums the matching values themselves.
    std::vector<CalcValue> const sum_values = args.size() >= 3 ? flatten_one(context, args, 2) : values;
    double total = 0;
    // The two lists are paired by position, and the shorter one bounds the walk. With 5 tested
    // cells and 3 sum cells, only the first 3 are tested.
    for (std::size_t i = 0; i < values.size() && i < sum_values.size(); ++i) {
        if (calc_criterion_match(values[i], criterion))
            total += calc_value_to_number(sum_values[i]);
    }
    return number(total);
}

double round_half_away(double x, std::int32_t digits)
{
    // The scale is built by repeated multiplication; past about 10^308 it is infinite and stays so,
    // which ends the loop long before a digit count near the 32-bit limit would.
    double scale = 1;
    // The negation is done in 64 bits, so INT32_MIN does not overflow.
    std::int64_t const count = digits < 0 ? -static_cast<std::int64_t>(digits) : digits;
    for (std::int64_t i = 0; i < count && std::isfinite(scale); ++i)
        scale *= 10;
    // A negative digit count rounds left of the point. For 1234.5 with -2, the scale is 1/100,
    // round(12.345) is 12, and 12 / 0.01 gives 1200.
    if (digits < 0)
        scale = 1 / scale;
    // std::round sends halves away from zero, so -2.5 at 0 digits gives -3.
    return std::round(x * scale) / scale;
}

CalcValue median(std::vector<double> numbers)
{
    if (numbers.empty())
        return number(0);
    if (numbers.size() == 1)
        return number(numbers[0]);
    // NaNs go last, so that the ordering stays a strict weak one and the sort is well defined.
    auto const nan_end = std::partition(numbers.begin(), numbers.end(), [](double x) { return !std::isnan(x); });
    std::sort(numbers.begin(), nan_end);
    std::size_t const middle = numbers.size() / 2;
    // Example: {3, 1, 2, 4} sorts to 1 2 3 4; middle is 2, so the result is (2 + 3) / 2 = 2.5.
    if (numbers.size() % 2 == 1)
        return number(numbers[middle]);
    return number((numbers[middle - 1] + numbers[middle]) * 0.5);
}

// Sample deviation divides by n - 1, so the caller must supply at least two numbers. For {2, 4},
// the mean is 3, the squares total 2, and the result is sqrt(2 / 1).
double standard_deviation(std::vector<double> const& numbers)
{
    double const mean = sum(numbers) / static_cast<double>(numbers.size());
    double squares = 0;
    for (double x : numbers)
        squares += (x - mean) * (x - mean);
    return std::sqrt(squares / static_cast<double>(numbers.size() - 1));
}

enum class Case { Upper, Lower };

using CaseMapPtr = CHandle<UCaseMap, ucasemap_close>;

// Full Unicode case mappings, independent of the user's locale (ß gives SS; a final capital
// sigma gives the final small sigma).
std::string change_case(std::string const& text, Case target)
{
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale name selects ICU's root rules, so the result does not depend on the user's
    // locale.
    CaseMapPtr const map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status) || !map)
        return text;
    auto const convert = [&](char* out, std::int32_t capacity) {
        // The status is reset before each call because ICU functions do nothing when handed a
        // status that already holds a failure.
        status = U_ZERO_ERROR;
        auto const length = static_cast<std::int32_t>(text.size());
        return target == Case::Upper ? ucasemap_utf8ToUpper(map.get(), out, capacity, text.data(), length, &status)
                                     : ucasemap_utf8ToLower(map.get(), out, capacity, text.data(), length, &status);
    };
    // A preflight with no buffer returns the needed length and reports U_BUFFER_OVERFLOW_ERROR,
    // which is expected here.
    std::int32_t const needed = convert(nullptr, 0);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text;
    // The buffer holds exactly the needed bytes with no room for a terminator. The second call
    // therefore reports U_STRING_NOT_TERMINATED_WARNING, which the check below accepts.
    std::string out(static_cast<std::size_t>(needed), '\0');
    convert(out.data(), needed);
    // On any real failure, the input text is returned unchanged rather than an error.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return text;
    return out;
}

CalcValue local_time_text(char const* format)
{
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills the caller's struct, so no shared static struct is touched.
    localtime_r(&now, &local);
    char buffer[64];
    // strftime returns 0 when the text does not fit, which yields an empty text. The formats used
    // here produce at most 16 characters.
    std::size_t const length = std::strftime(buffer, sizeof buffer, format, &local);
    return CalcValue::make_text(std::string(buffer, length));
}

enum class Function {
    Sum, Average, Min, Max, Count, CountA, If, And, Or, Pi, Abs, Int, Mod, Len, Sqrt, StDev, CountIf, SumIf,
    Round, Power, Upper, Lower, Median, Product, Concat, Now, Today,
};

struct FunctionName {
    std::string_view name;
    Function function;
};

// The lookup compares against the upper-cased name, so each alias is stored in upper case and
// ASCII only. Several names share one Function.
constexpr FunctionName FUNCTION_NAMES[] = {
    { "SUM", Function::Sum }, { "SOMME", Function::Sum },
    { "AVERAGE", Function::Average }, { "AVG", Function::Average }, { "MOYENNE", Function::Average },
    { "MIN", Function::Min }, { "MAX", Function::Max },
    { "COUNT", Function::Count }, { "NB", Function::Count },
    { "COUNTA", Function::CountA }, { "NBVAL", Function::CountA },
    { "IF", Function::If }, { "SI", Function::If },
    { "AND", Function::And }, { "ET", Function::And },
    { "OR", Function::Or }, { "OU", Function::Or },
    { "PI", Function::Pi },
    { "ABS", Function::Abs },
    { "INT", Function::Int }, { "ENT", Function::Int },
    { "MOD", Function::Mod },
    { "LEN", Function::Len }, { "NBCAR", Function::Len },
    { "SQRT", Function::Sqrt }, { "RACINE", Function::Sqrt },
    { "STDEV", Function::StDev }, { "ECARTYPE", Function::StDev },
    { "COUNTIF", Function::CountIf }, { "NB.SI", Function::CountIf },
    { "SUMIF", Function::SumIf }, { "SOMME.SI", Function::SumIf },
    { "ROUND", Function::Round }, { "ARRONDI", Function::Round },
    { "POWER", Function::Power }, { "PUISSANCE", Function::Power },
    { "UPPER", Function::Upper }, { "MAJUSCULE", Function::Upper },
    { "LOWER", Function::Lower }, { "MINUSCULE", Function::Lower },
    { "MEDIAN", Function::Median }, { "MEDIANE", Function::Median },
    { "PRODUCT", Function::Product }, { "PRODUIT", Function::Product },
    { "CONCAT", Function::Concat }, { "CONCATENER", Function::Concat },
    { "NOW", Function::Now }, { "MAINTENANT", Function::Now },
    { "TODAY", Function::Today }, { "AUJOURDHUI", Function::Today },
};

// Each case chooses its own result for missing arguments, usually 0 or FALSE rather than an error.
CalcValue call(Function function, CalcContext& context, Args const& args)
{
    std::size_t const n = args.size();
    switch (function) {
    case Function::Sum:
        return number(sum(calc_collect_numbers(context, args)));
    case Function::Average: {
        auto const numbers = calc_collect_numbers(context, args);
        // AVERAGE with no readable number gives the division-by-zero error instead of NaN.
        if (numbers.empty())
            return error(CALC_DIV_ZERO);
        return number(sum(numbers) / static_cast<double>(numbers.size()));
    }
    case Function::Min:
    case Function::Max: {
        auto const numbers = calc_collect_numbers(context, args);
        // MIN and MAX of no numbers give 0, not the infinite starting bound.
        if (numbers.empty())
            return number(0);
        bool const lowest = function == Function::Min;
        double best = lowest ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        for (double x : numbers) {
            if (lowest ? x < best : x > best) // a NaN never compares, so it is passed over
                best = x;
        }
        return number(best);
    }
    case Function::Count:
        return number(static_cast<double>(calc_collect_numbers(context, args).size()));
    case Function::CountA:
        return number(static_cast<double>(count_nonempty(flatten_all(context, args))));
    case Function::If: {
        // IF with a condition only returns TRUE or FALSE itself. Only the chosen branch's argument
        // is read, so a range in the other branch is not computed.
        if (n == 0)
            return CalcValue::make_bool(false);
        if (calc_value_to_bool(calc_eval_arg(context, args[0])))
            return n >= 2 ? calc_eval_arg(context, args[1]) : CalcValue::make_bool(true);
        return n >= 3 ? calc_eval_arg(context, args[2]) : CalcValue::make_bool(false);
    }
    case Function::And: {
        auto const values = flatten_all(context, args);
        // The emptiness check makes AND() false, whereas all_of alone would be true on no values.
        return CalcValue::make_bool(!values.empty() && std::all_of(values.begin(), values.end(), calc_value_to_bool));
    }
    case Function::Or: {
        auto const values = flatten_all(context, args);
        return CalcValue::make_bool(std::any_of(values.begin(), values.end(), calc_value_to_bool));
    }
    case Function::Pi:
        return number(3.141592653589793);
    case Function::Abs:
        return number(n == 0 ? 0 : std::fabs(arg_number(context, args, 0, 0)));
    case Function::Int:
        return number(n == 0 ? 0 : std::floor(arg_number(context, args, 0, 0)));
    case Function::Mod: {
        double const a = arg_number(context, args, 0, 0);
        double const b = arg_number(context, args, 1, 1);
        if (b == 0)
            return error(CALC_DIV_ZERO);
        // fmod keeps the sign of the dividend: MOD(-7, 3) gives -1.
        return number(std::fmod(a, b));
    }
    case Function::Len:
        if (n == 0)
            return number(0);
        // Length is counted in code points, not UTF-8 bytes, so "é" has length 1.
        return number(
            static_cast<double>(utf8_code_points(calc_value_to_text(calc_eval_arg(context, args[0]))).size()));
    case Function::Sqrt: {
        if (n == 0)
            return number(0);
        double const x = arg_number(context, args, 0, 0);
        if (x < 0)
            return error(CALC_NUM);
        return number(std::sqrt(x));
    }
    case Function::StDev: {
        auto const numbers = calc_collect_numbers(context, args);
        if (numbers.size() < 2)
            return error(CALC_DIV_ZERO);
        return number(standard_deviation(numbers));
    }
    case Function::CountIf:
        return criteria_function(context, args, false);
    case Function::SumIf:
        return criteria_function(context, args, true);
    case Function::Round: {
        double const x = arg_number(context, args, 0, 0);
        // Without a digit count, ROUND rounds to a whole number.
        std::int32_t const digits = n < 2 ? 0 : arg_int(context, args, 1);
        return number(round_half_away(x, digits));
    }
    case Function::Power:
        return number(std::pow(arg_number(context, args, 0, 0), arg_number(context, args, 1, 1)));
    case Function::Upper:
    case Function::Lower:
        if (n == 0)
            return CalcValue::make_text({});
        return CalcValue::make_text(change_case(calc_value_to_text(calc_eval_arg(context, args[0])),
            function == Function::Upper ? Case::Upper : Case::Lower));
    case Function::Median:
        return median(calc_collect_numbers(context, args));
    case Function::Product: {
        auto const numbers = calc_collect_numbers(context, args);
        // PRODUCT with no numbers gives 0, not the empty product 1.
        if (numbers.empty())
            return number(0);
        double product = 1;
        for (double x : numbers)
            product *= x;
        return number(product);
    }
    case Function::Concat: {
        std::string joined;
        // Every cell of a range is appended, empty ones adding their text form.
        for (auto const& value : flatten_all(context, args))
            joined += calc_value_to_text(value);
        return CalcValue::make_text(std::move(joined));
    }
    case Function::Now:
        return local_time_text("%d/%m/%Y %H:%M");
    case Function::Today:
        return local_time_text("%d/%m/%Y");
    }
    // Reached only for a value outside the enum, since every case above returns.
    return CalcValue::make_empty();
}

} // namespace

CalcValue calc_call_function(CalcContext& context, std::string_view name, std::vector<CalcArg> const& args)
{
    // Names are matched without regard to ASCII case, so "somme", "Sum" and "SUM" all resolve.
    std::string const upper = calc_ascii_upper(name);
    for (auto const& entry : FUNCTION_NAMES) {
        if (entry.name == upper)
            return call(entry.function, context, args);
    }
    // An unknown name becomes an error value built from the upper-cased name instead of failing
    // the formula.
    return CalcValue::make_error(calc_unknown_name(upper));
}

bool calc_criterion_match(CalcValue const& value, std::string_view criterion)
{
    // Leading and trailing blanks around the criterion are ignored.
    std::string const c = trim_white_space(criterion);
    std::string_view const view = c;
    auto const numeric = [&](std::size_t operator_length, auto holds) {
        auto const bound = criterion_number(view.substr(operator_length));
        // A bound that is not a number makes the comparison match nothing.
        return bound && holds(calc_value_to_number(value), *bound);
    };
    // Two-character operators are tested before their one-character prefixes, so ">=5" is not read
    // as ">" followed by "=5". With value 7 and ">=5", the bound is 5 and the test is true.
    if (view.starts_with(">="))
        return numeric(2, [](double x, double b) { return x >= b; });
    if (view.starts_with("<="))
        return numeric(2, [](double x, double b) { return x <= b; });
    std::string const text = calc_value_to_text(value);
    // Inequality compares as text through calc_text_equal, so "<>abc" matches every value whose
    // text differs from "abc".
    if (view.starts_with("<>") || view.starts_with("!="))
        return !calc_text_equal(text, trim_white_space(view.substr(2)));
    if (view.starts_with("<"))
        return numeric(1, [](double x, double b) { return x < b; });
    if (view.starts_with(">"))
        return numeric(1, [](double x, double b) { return x > b; });
    if (view.starts_with("="))
        return calc_text_equal(text, trim_white_space(view.substr(1)));
    // With no operator, the whole criterion is compared with the value's text.
    return calc_text_equal(text, c);
}

} // namespace vone::docs
