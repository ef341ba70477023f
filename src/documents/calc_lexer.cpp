/*
 * Turns formula text into a flat list of tokens in one left-to-right pass over its decoded code
 * points. Each branch of the loop reads one token starting at position i and moves i past it by at
 * least one code point, so the loop always ends. Text payloads are turned back into UTF-8 from the
 * code points. Numbers are converted here, so a Num token carries its value and no text.
 */
#include "calc_lexer.h"

#include "calc_value.h"
#include "unicode_text.h"

#include "core/text_encoding.h"

namespace vone::docs {

namespace {

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool starts_identifier(char32_t c) { return is_ascii_letter(c) || c == U'$' || c == U'_'; }
// Letters, digits, '$', '_' and '.' continue a name, so a function name such as NB.SI or a
// reference such as $A$1 stays a single Ident token.
bool continues_identifier(char32_t c) { return starts_identifier(c) || is_digit(c) || c == U'.'; }


std::string to_utf8(std::u32string_view chars)
{
    std::string out;
    for (char32_t c : chars)
        core::append_utf8(out, c);
    return out;
}

bool is_two_character_operator(char32_t first, char32_t second)
{
    return (first == U'>' && second == U'=') || (first == U'<' && second == U'=') || (first == U'<' && second == U'>')
        || (first == U'!' && second == U'=') || (first == U'=' && second == U'=');
}

// The number is left at 0, because only Num tokens carry a value.
CalcToken token(CalcToken::Kind kind, std::string text = {}) { return { kind, 0, std::move(text) }; }

} // namespace

std::vector<CalcToken> calc_tokenize(std::string_view formula)
{
    std::u32string const chars = utf8_code_points(formula);
    std::vector<CalcToken> tokens;
    std::size_t i = 0;
    while (i < chars.size()) {
        char32_t const c = chars[i];
        // Past the end, next is 0, which matches no digit and no second operator character.
        char32_t const next = i + 1 < chars.size() ? chars[i + 1] : 0;
        if (is_white_space(c)) {
            ++i;
        } else if (c == U'"') {
            // A quote inside a string has no escape: the string ends at the next quote. When no
            // quote follows, it runs to the end of the formula, so `"ab` gives the Str "ab".
            std::size_t const close = chars.find(U'"', i + 1);
            std::size_t const end = close == std::u32string::npos ? chars.size() : close;
            std::u32string_view const inside = std::u32string_view(chars).substr(i + 1, end - i - 1);
            tokens.push_back(token(CalcToken::Kind::Str, to_utf8(inside)));
            i = close == std::u32string::npos ? chars.size() : close + 1;
        } else if (is_digit(c) || (c == U'.' && is_digit(next))) {
            std::size_t end = i;
            // Only digits and points are taken, so no exponent is read here: "1e3" gives Num 1 and
            // then Ident "e3".
            while (end < chars.size() && (is_digit(chars[end]) || chars[end] == U'.'))
                ++end;
            // A run such as 1.2.3 does not read and counts as 0 rather than failing the formula.
            double value = calc_read_number(to_utf8(std::u32string_view(chars).substr(i, end - i))).value_or(0);
            // A trailing percent sign divides the value: "50%" gives 0.5.
            if (end < chars.size() && chars[end] == U'%') {
                value /= 100;
                ++end;
            }
            tokens.push_back({ CalcToken::Kind::Num, value, {} });
            i = end;
        } else if (starts_identifier(c)) {
            std::size_t end = i + 1;
            while (end < chars.size() && continues_identifier(chars[end]))
                ++end;
            tokens.push_back(token(CalcToken::Kind::Ident, to_utf8(std::u32string_view(chars).substr(i, end - i))));
            i = end;
        } else if (c == U'(') {
            tokens.push_back(token(CalcToken::Kind::LParen));
            ++i;
        } else if (c == U')') {
            tokens.push_back(token(CalcToken::Kind::RParen));
            ++i;
        } else if (c == U',' || c == U';') {
            tokens.push_back(token(CalcToken::Kind::Sep));
            ++i;
        } else if (c == U':') {
            tokens.push_back(token(CalcToken::Kind::Colon));
            ++i;
        } else {
            // ">=" is one Op token, while "=>" gives two. Any character that no branch handles,
            // such as '&', becomes a one-character Op.
            std::size_t const length = is_two_character_operator(c, next) ? 2 : 1;
            tokens.push_back(token(CalcToken::Kind::Op, to_utf8(std::u32string_view(chars).substr(i, length))));
            i += length;
        }
    }
    return tokens;
}

} // namespace vone::docs
