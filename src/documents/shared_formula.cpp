/*
 * Moves the cell references inside a formula text by a row and column offset, leaving everything
 * else as it stands. shift_formula scans the text left to right: it copies quoted runs and
 * bracketed runs whole, and at each word start it asks shift_reference whether a reference begins
 * there. shift_reference reads the parts with read_column and read_row, checks with ends_token
 * that the reference really ends, and moves each relative part with moved. Words that are not
 * references are copied in one piece, so letters inside a longer name are never read as a cell.
 */
#include "shared_formula.h"

#include "cell_reference.h"

#include <optional>

namespace vone::docs {

namespace {

// Only ASCII letters count here; other bytes reach names through is_name_char.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 upward count as name characters, so a UTF-8 name stays a single word.
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '\\' || static_cast<unsigned char>(c) >= 0x80; }

// One part of a reference: a column ("$A", "b") or a row ("$1", "10").
struct Part {
    // Set by a leading "$"; such a part is never moved.
    bool absolute = false;
    // The column number returned by column_number, or the row number; it is always at least 1 once
    // accepted.
    std::uint64_t value = 0;
    // Index just past the part's last character, where the caller continues reading.
    std::size_t end = 0;
};

std::optional<Part> read_column(std::string_view text, std::size_t at)
{
    Part part;
    if (at < text.size() && text[at] == '$') {
        part.absolute = true;
        ++at;
    }
    std::size_t const start = at;
    // At most three letters are read, so in "ABCD1" the row read starts at "D" and fails.
    while (at < text.size() && is_letter(text[at]) && at - start < 3)
        ++at;
    if (at == start)
        return std::nullopt;
    part.value = column_number(text.substr(start, at - start));
    // A column number beyond MAX_COLUMN means this is not a reference, and the text goes back to
    // being treated as a word.
    if (part.value > MAX_COLUMN)
        return std::nullopt;
    part.end = at;
    return part;
}

std::optional<Part> read_row(std::string_view text, std::size_t at)
{
    Part part;
    if (at < text.size() && text[at] == '$') {
        part.absolute = true;
        ++at;
    }
    std::size_t const start = at;
    // At most eight digits are read, so the value cannot overflow; a ninth digit stays unread and
    // the caller's ends_token check then rejects the reference.
    while (at < text.size() && is_digit(text[at]) && at - start < 8)
        part.value = part.value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    // Row 0 is rejected, so "A0" is not a reference.
    if (at == start || part.value == 0 || part.value > MAX_ROW)
        return std::nullopt;
    part.end = at;
    return part;
}

// A reference must end before anything that would make it part of something else: "LOG10(" is a
// call and "Sheet1!" is a sheet prefix, so neither is shifted.
bool ends_token(std::string_view text, std::size_t at)
{
    return at >= text.size() || (!is_name_char(text[at]) && text[at] != '(' && text[at] != '!' && text[at] != '$');
}

// The moved part as text, or nothing when it leaves the sheet.
std::optional<std::string> moved(Part part, std::int64_t offset, std::uint64_t max, bool column)
{
    // Example: "B3" with 2 rows and -1 columns gives column 2 - 1 = 1 ("A") and row 5, so "A5";
    // column A moved by -1 reaches 0 and yields nothing.
    std::int64_t value = static_cast<std::int64_t>(part.value);
    if (!part.absolute)
        value += offset;
    if (value < 1 || static_cast<std::uint64_t>(value) > max)
        return std::nullopt;
    // An absolute part keeps its "$" in the output text.
    std::string text = part.absolute ? "$" : "";
    text += column ? column_letters(static_cast<std::uint64_t>(value)) : std::to_string(value);
    return text;
}

// A reference at `at`: a cell (A1), a column range (A:C) or a row range (1:5). Returns the text to
// write and where the reference ends.
std::optional<std::pair<std::string, std::size_t>> shift_reference(std::string_view text, std::size_t at,
    std::int64_t rows, std::int64_t columns)
{
    constexpr std::string_view GONE = "#REF!";
    if (auto column = read_column(text, at)) {
        // If either part of the cell leaves the sheet, the whole reference becomes "#REF!", and
        // the end still points past it so none of the old text is copied.
        if (auto row = read_row(text, column->end); row && ends_token(text, row->end)) {
            auto c = moved(*column, columns, MAX_COLUMN, true);
            auto r = moved(*row, rows, MAX_ROW, false);
            return std::pair { (c && r) ? *c + *r : std::string(GONE), row->end };
        }
        // For a column range such as "A:C", the second column has to end the token; in "A:C1" it
        // does not, so this branch does not take it.
        if (column->end < text.size() && text[column->end] == ':') {
            if (auto second = read_column(text, column->end + 1); second && ends_token(text, second->end)) {
                auto a = moved(*column, columns, MAX_COLUMN, true);
                auto b = moved(*second, columns, MAX_COLUMN, true);
                return std::pair { (a && b) ? *a + ":" + *b : std::string(GONE), second->end };
            }
        }
        // A run of letters with no row and no colon, such as "SUM", is not a reference, and the
        // caller copies it as a word.
        return std::nullopt;
    }
    // A row range needs the colon, so a bare number like "3" is never treated as a row.
    if (auto first = read_row(text, at); first && first->end < text.size() && text[first->end] == ':') {
        if (auto second = read_row(text, first->end + 1); second && ends_token(text, second->end)) {
            auto a = moved(*first, rows, MAX_ROW, false);
            auto b = moved(*second, rows, MAX_ROW, false);
            return std::pair { (a && b) ? *a + ":" + *b : std::string(GONE), second->end };
        }
    }
    return std::nullopt;
}

// The end of a quoted run that starts at `at` with `quote`; a doubled quote stands for itself.
std::size_t quoted_end(std::string_view text, std::size_t at, char quote)
{
    // Example: for 'it''s', the doubled quote is skipped in one step and the result is the index
    // just past the final quote; an unclosed run extends to the end of the text.
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

} // namespace

std::string shift_formula(std::string_view formula, std::int64_t row_offset, std::int64_t column_offset)
{
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t i = 0;
    while (i < formula.size()) {
        char const c = formula[i];
        if (c == '"' || c == '\'') {
            // A string, or a quoted sheet name: copied as it stands.
            std::size_t const end = quoted_end(formula, i, c);
            // The quoted run is copied unchanged, so a quoted sheet name is kept as written, and
            // only the reference after its "!" is moved.
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '[') {
            // Everything up to the matching "]" is copied unchanged; an unmatched "[" copies the
            // rest of the formula.
            auto end = formula.find(']', i);
            end = end == std::string_view::npos ? formula.size() : end + 1;
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        // A position starts a word only if the character before it is neither a name character nor
        // "$", so the "1" in "SHEET1" is not read as a row.
        bool const token_start = i == 0 || (!is_name_char(formula[i - 1]) && formula[i - 1] != '$');
        if (token_start && (is_letter(c) || is_digit(c) || c == '$')) {
            // In "Sheet1!A1", "Sheet1" fails as a reference and is copied as a word, "!" is
            // copied, and then "A1" starts a new word and is shifted.
            if (auto shifted = shift_reference(formula, i, row_offset, column_offset)) {
                out.append(shifted->first);
                i = shifted->second;
                continue;
            }
            // Not a reference (a function or sheet name, a number): copy the whole word.
            std::size_t end = i + 1;
            // The whole word is consumed, including any digits, "." and "$", so a number like
            // "3.5" or a name like "NB.SI" passes through in one piece.
            while (end < formula.size() && (is_name_char(formula[end]) || formula[end] == '$'))
                ++end;
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        // Operators, commas, spaces and parentheses are copied one character at a time.
        out.push_back(c);
        ++i;
    }
    return out;
}

} // namespace vone::docs
