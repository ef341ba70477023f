#include "decimal_number.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace vone::docs {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool matches_decimal_grammar(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return false;
    }
    return i == text.size();
}

// The "C" locale as a handle, made once: strtod_l reads with it whatever the process locale is.
locale_t c_locale()
{
    static locale_t const locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Digits from the first non-zero one to the last non-zero one, in a text without an exponent.
std::size_t significant_digits(std::string_view number)
{
    auto const first = number.find_first_of("123456789");
    if (first == std::string_view::npos)
        return 0;
    auto const last = number.find_last_of("123456789");
    auto const span = number.substr(first, last - first + 1);
    return span.size() - static_cast<std::size_t>(span.find('.') != std::string_view::npos);
}

} // namespace

std::optional<double> parse_decimal(std::string_view text)
{
    if (!matches_decimal_grammar(text))
        return std::nullopt;
    std::string const copy(text); // strtod_l needs a terminated string
    return ::strtod_l(copy.c_str(), nullptr, c_locale());
}

std::string format_shortest_fixed(double value)
{
    // 1e308 spelled out takes 309 digits, and 5e-324 takes 326 characters after "0.".
    char buffer[400];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::optional<std::string> spreadsheet_number_text(std::string_view text)
{
    auto const value = parse_decimal(text);
    if (!value)
        return std::nullopt;
    auto fixed = format_shortest_fixed(*value);
    if (significant_digits(fixed) <= 15)
        return fixed;
    char buffer[32];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::scientific);
    return std::string(buffer, result.ptr);
}

} // namespace vone::docs
