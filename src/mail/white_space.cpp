/*
 * Finds Unicode White_Space characters by their UTF-8 bytes and trims them from both ends of a
 * text. white_space_length looks only at the start of a text. The trailing check reuses it on the
 * last one, two and three bytes in turn, and each side is trimmed in a loop until nothing matches.
 */
#include "white_space.h"

namespace vone::mail {

namespace {

// The length of a White_Space character ending text, else 0.
std::size_t trailing_white_space_length(std::string_view text)
{
    // A lone last byte such as 0xA0 returns 0 here, so a two-byte form is found only when length
    // reaches 2.
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        if (white_space_length(text.substr(text.size() - length)) == length)
            return length;
    }
    return 0;
}

} // namespace

std::size_t white_space_length(std::string_view text)
{
    if (text.empty())
        return 0;
    auto const b0 = static_cast<unsigned char>(text[0]);
    if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20)
        return 1;
    // Example: C2 A0 gives 2, while C2 followed by any other byte gives 0 without trying the
    // three-byte forms.
    if (b0 == 0xC2 && text.size() >= 2) {
        auto const b1 = static_cast<unsigned char>(text[1]);
        return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
    }
    if (text.size() < 3)
        return 0;
    auto const b1 = static_cast<unsigned char>(text[1]);
    auto const b2 = static_cast<unsigned char>(text[2]);
    if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) // U+1680
        return 3;
    if (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) // U+2000..200A, 2028, 2029, 202F
        return 3;
    if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) // U+205F
        return 3;
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) // U+3000
        return 3;
    return 0;
}

std::string trim_white_space(std::string_view text)
{
    while (auto const n = white_space_length(text))
        text.remove_prefix(n);
    while (auto const n = trailing_white_space_length(text))
        text.remove_suffix(n);
    return std::string(text);
}

} // namespace vone::mail
