/*
 * Gives a CalcValue its three readings (display text, number and truth), all resting on one strict
 * number reader. calc_read_number checks the grammar itself and then lets from_chars convert. It
 * handles values beyond the double range separately, so a huge literal becomes infinity instead of
 * being refused. None of the readings fails: unreadable text gives 0, and errors and empty values
 * give 0, false or empty text. Comparisons without case fold only ASCII letters.
 */
#include "calc_value.h"

#include "unicode_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vone::docs {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// lower_word must already be in lower case; only text is folded.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word)
{
    if (text.size() != lower_word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(text[i]) != lower_word[i])
            return false;
    }
    return true;
}

// The conversion refuses a value beyond the range of a double, both too large and too small. Which
// one it was follows from the position of the first significant digit and the exponent; a value that
// is too large reads as infinity, one that is too small as zero, as the nearest double would be.
double out_of_range_value(std::string_view mantissa, std::string_view exponent)
{
    // For "1e400", whole is "1", so magnitude is 1, and adding 400 gives 401, which means
    // infinity. For "0.001e-400", the fraction's first non-zero digit is at index 2, so magnitude
    // is -2, and adding -400 gives -402, which means zero.
    std::int64_t magnitude = 0; // the decimal exponent of the first significant digit, roughly
    std::size_t const point = mantissa.find('.');
    std::string_view const whole = mantissa.substr(0, point);
    std::size_t const first_significant = whole.find_first_not_of('0');
    if (first_significant != std::string_view::npos) {
        magnitude = static_cast<std::int64_t>(whole.size() - first_significant);
    } else if (point != std::string_view::npos) {
        std::string_view const fraction = mantissa.substr(point + 1);
        std::size_t const first = fraction.find_first_not_of('0');
        // A mantissa of zeros only keeps magnitude 0, so the value reads as zero.
        magnitude = first == std::string_view::npos ? 0 : -static_cast<std::int64_t>(first);
    }
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative = exponent[0] == '-';
        exponent.remove_prefix(1);
    }
    std::int64_t power = 0;
    for (char c : exponent)
        power = std::min<std::int64_t>(power * 10 + (c - '0'), 1'000'000'000);
    magnitude += negative ? -power : power;
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

std::string number_to_text(double x)
{
    // Both infinity and NaN show as the division-by-zero code.
    if (!std::isfinite(x))
        return std::string(CALC_DIV_ZERO);
    double const r = std::round(x);
    // 400 bytes hold the widest fixed form: about 309 integer digits for a value near 1e308, a
    // sign, a point and eight decimals.
    char buffer[400];
    // A value within 1e-10 of an integer shows as that integer, so 2.00000000001 shows as "2". The
    // 1e15 bound keeps the cast to int64 in range.
    if (std::fabs(x) < 1e15 && std::fabs(x - r) < 1e-10) {
        // Negative zero becomes the integer 0 here, so it shows without a sign.
        auto const end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(r)).ptr;
        return std::string(buffer, end);
    }
    // to_chars is exact and independent of the process locale, which printf is not.
    auto const end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 8).ptr;
    std::string text(buffer, end);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

bool CalcValue::is_finite_number() const { return kind == Kind::Number && std::isfinite(number); }

std::string calc_unknown_name(std::string_view name) { return "#NOM?(" + std::string(name) + ")"; }

std::optional<double> calc_read_number(std::string_view text)
{
    bool negative = false;
    // The sign is taken off first, so "-inf" and "+nan" read. This also means from_chars, which
    // rejects a leading '+', only ever sees unsigned text.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    auto const signed_value = [negative](double v) { return negative ? -v : v; };
    if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity"))
        return signed_value(std::numeric_limits<double>::infinity());
    if (equals_ignoring_ascii_case(text, "nan"))
        return signed_value(std::numeric_limits<double>::quiet_NaN());

    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++digits;
    }
    // At least one mantissa digit is needed: "1." and ".5" pass, but "." and "e5" do not.
    if (digits == 0)
        return std::nullopt;
    std::string_view const mantissa = text.substr(0, i);
    std::string_view exponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        std::size_t const exponent_digits = j;
        while (j < text.size() && is_digit(text[j]))
            ++j;
        // An exponent marker with no digits, as in "1e" or "1e+", is refused.
        if (j == exponent_digits)
            return std::nullopt;
        exponent = text.substr(i + 1, j - i - 1);
        i = j;
    }
    // Any leftover character, as in "1x" or "1 ", refuses the whole text.
    if (i != text.size())
        return std::nullopt;

    double value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars gives no value when out of range, so out_of_range_value decides between infinity
    // and zero.
    if (error == std::errc::result_out_of_range)
        return signed_value(out_of_range_value(mantissa, exponent));
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return signed_value(value);
}

std::string calc_value_to_text(CalcValue const& value)
{
    switch (value.kind) {
    case CalcValue::Kind::Number:
        return number_to_text(value.number);
    case CalcValue::Kind::Text:
    case CalcValue::Kind::Error:
        return value.text;
    case CalcValue::Kind::Bool:
        return value.truth ? "VRAI" : "FAUX";
    case CalcValue::Kind::Empty:
        break;
    }
    // An Empty value shows as empty text.
    return {};
}

double calc_value_to_number(CalcValue const& value)
{
    switch (value.kind) {
    case CalcValue::Kind::Number:
        return value.number;
    case CalcValue::Kind::Bool:
        return value.truth ? 1 : 0;
    case CalcValue::Kind::Text: {
        // Spaces are dropped and commas become points, so " 1 234,5 " reads as 1234.5. "1,234.5"
        // becomes "1.234.5", which does not read, and so counts as 0.
        std::string cleaned;
        for (char c : trim_white_space(value.text)) {
            if (c != ' ')
                cleaned.push_back(c == ',' ? '.' : c);
        }
        return calc_read_number(cleaned).value_or(0);
    }
    case CalcValue::Kind::Error:
    case CalcValue::Kind::Empty:
        break;
    }
    return 0;
}

bool calc_value_to_bool(CalcValue const& value)
{
    switch (value.kind) {
    case CalcValue::Kind::Number:
        return value.number != 0; // NaN differs from 0, so it counts as true
    case CalcValue::Kind::Bool:
        return value.truth;
    case CalcValue::Kind::Text:
        // Text is true unless it is empty or is "false" or "faux" in any case, so the text "0"
        // counts as true.
        return !value.text.empty() && !equals_ignoring_ascii_case(value.text, "false")
            && !equals_ignoring_ascii_case(value.text, "faux");
    case CalcValue::Kind::Error:
    case CalcValue::Kind::Empty:
        break;
    }
    return false;
}

// Bytes are compared one by one, so non-ASCII bytes must match exactly.
bool calc_text_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

std::string calc_ascii_upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

} // namespace vone::docs
