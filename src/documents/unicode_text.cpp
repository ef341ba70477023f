/*
 * Decodes UTF-8 into code points and trims Unicode white space. The input first goes through
 * core::to_lossy_utf8, so the byte-level helpers can assume well-formed sequences. sequence_length
 * and decode_valid check nothing and are only given text that has already been converted.
 */
#include "unicode_text.h"

#include "core/text_encoding.h"

namespace vone::docs {

namespace {

// The length of the sequence whose lead byte is given; the text is known to be valid UTF-8.
std::size_t sequence_length(unsigned char lead)
{
    // In valid text a lead byte below 0x80 is one byte, 0xC0 to 0xDF two, 0xE0 to 0xEF three, and
    // the rest four.
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

char32_t decode_valid(std::string_view sequence)
{
    auto const lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead;
    // 0x7F >> n keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For "é" (C3 A9): 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return c;
}

} // namespace

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string utf8_code_points(std::string_view text)
{
    std::string const valid = core::to_lossy_utf8(text);
    std::u32string out;
    for (std::size_t i = 0; i < valid.size();) {
        std::size_t const length = sequence_length(static_cast<unsigned char>(valid[i]));
        out.push_back(decode_valid(std::string_view(valid).substr(i, length)));
        i += length;
    }
    return out;
}

std::string trim_white_space(std::string_view text)
{
    std::string const valid = core::to_lossy_utf8(text);
    std::string_view rest = valid;
    while (!rest.empty()) {
        std::size_t const length = sequence_length(static_cast<unsigned char>(rest[0]));
        if (!is_white_space(decode_valid(rest.substr(0, length))))
            break;
        rest.remove_prefix(length);
    }
    while (!rest.empty()) {
        // Step back over continuation bytes to the start of the last character.
        std::size_t start = rest.size() - 1;
        // Continuation bytes have the form 10xxxxxx, so stepping back over them lands on the lead
        // byte of the last character.
        while (start > 0 && (static_cast<unsigned char>(rest[start]) & 0xC0) == 0x80)
            --start;
        if (!is_white_space(decode_valid(rest.substr(start))))
            break;
        // The whole last character is removed, whatever its byte length.
        rest.remove_suffix(rest.size() - start);
    }
    return std::string(rest);
}

} // namespace vone::docs
