/*
 * Converts between column letters and column numbers in base 26 with no zero digit, and parses and
 * prints A1-style references. parse_cell_reference reads the letters through column_number and
 * builds the row digit by digit, refusing a row beyond 64 bits. canonical_reference writes the
 * reference back with upper-case letters.
 */
#include "cell_reference.h"

namespace vone::docs {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

std::uint64_t column_number(std::string_view letters)
{
    std::uint64_t column = 0;
    for (char c : letters) {
        char const upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        // "AB" gives 1*26+2 = 28. A character that is not a letter still adds its offset from 'A'.
        column = column * 26 + static_cast<std::uint64_t>(upper - 'A' + 1);
    }
    return column;
}

std::string column_letters(std::uint64_t column)
{
    std::string letters;
    while (column > 0) {
        // Decrementing before taking the remainder makes 26 map to 'Z': 28 becomes 27, giving 'B',
        // then 27/26 = 1 becomes 0, giving 'A', so the result is "AB". Column 0 gives "".
        --column;
        letters.insert(letters.begin(), static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return letters;
}

std::optional<CellReference> parse_cell_reference(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && is_ascii_letter(text[i]))
        ++i;
    if (i == 0)
        return std::nullopt;
    CellReference reference;
    reference.column = column_number(text.substr(0, i));
    // One '+' between the letters and the digits is skipped.
    if (i < text.size() && text[i] == '+')
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i) {
        char const c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        auto const digit = static_cast<std::uint64_t>(c - '0');
        // This refuses any digit that would push the row past UINT64_MAX.
        if (reference.row > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        reference.row = reference.row * 10 + digit;
    }
    return reference;
}

std::string canonical_reference(CellReference reference)
{
    // "b7" comes back as "B7", and row 0 stays as is ("B0").
    return column_letters(reference.column) + std::to_string(reference.row);
}

} // namespace vone::docs
