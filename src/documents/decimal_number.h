// Numbers read and written the same way under every locale: GTK sets the user's locale, and under
// fr_FR the C library's own functions read and write "1,5".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vone::docs {

// A decimal number: an optional sign, digits with an optional fractional part (at least one digit in
// all; "1." and ".5" count), then an optional exponent. Nothing else is accepted: no white space, no
// hexadecimal, no "nan" or "inf".
std::optional<double> parse_decimal(std::string_view text);

// The shortest decimal text that reads back to the same value, with every digit spelled out (no
// exponent), no fractional part for a whole value, and "-" for a negative value (minus zero is "-0").
std::string format_shortest_fixed(double value);

// The spelling a sheet gives a decimal number: its value's shortest form without an exponent, as
// format_shortest_fixed writes it, when that has at most 15 significant digits (the most spreadsheet
// programs keep), else its shortest form with an exponent ("6.222600910054609e+18"), which nobody
// types for an identifier. Nothing for a text that is not a decimal number.
std::optional<std::string> spreadsheet_number_text(std::string_view text);

} // namespace vone::docs
