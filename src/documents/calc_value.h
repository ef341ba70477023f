// The value of a spreadsheet cell or expression, and its three readings: as shown, as a number, as a truth.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vone::docs {

struct CalcValue {
    enum class Kind { Number, Text, Bool, Error, Empty };

    Kind kind = Kind::Empty;
    double number = 0;
    bool truth = false;
    std::string text; // the Text payload, or the code of an Error

    static CalcValue make_number(double value) { return { Kind::Number, value, false, {} }; }
    static CalcValue make_text(std::string value) { return { Kind::Text, 0, false, std::move(value) }; }
    static CalcValue make_bool(bool value) { return { Kind::Bool, 0, value, {} }; }
    static CalcValue make_error(std::string code) { return { Kind::Error, 0, false, std::move(code) }; }
    static CalcValue make_empty() { return {}; }

    bool is_finite_number() const;
};

// The error codes a cell can show.
inline constexpr std::string_view CALC_DIV_ZERO = "#DIV/0!";
inline constexpr std::string_view CALC_CIRCULAR = "#CIRC!";
inline constexpr std::string_view CALC_NUM = "#NUM!";
inline constexpr std::string_view CALC_ARGS = "#ARGS!";
std::string calc_unknown_name(std::string_view name); // "#NOM?(name)"

// The number syntax shared by literal cells, text conversion and the function library: an optional
// sign, then inf, infinity or nan in any case, or a decimal mantissa with an optional exponent.
// Nothing else is accepted (no blanks, no hexadecimal). Too large a value reads as infinity.
std::optional<double> calc_read_number(std::string_view text);

// The text shown for a value: integers without a fraction, other numbers with at most eight
// decimals, VRAI and FAUX for truths, an error's code.
std::string calc_value_to_text(CalcValue const& value);
double calc_value_to_number(CalcValue const& value);
bool calc_value_to_bool(CalcValue const& value);

// Equality of two display texts: the same bytes, ASCII letters compared without case.
bool calc_text_equal(std::string_view a, std::string_view b);

// ASCII letters upper-cased, every other byte kept.
std::string calc_ascii_upper(std::string_view text);

} // namespace vone::docs
