/*
 * Validates UTF-8 and repairs it. lead_of gives each lead byte its sequence length and the allowed
 * range of the second byte. scan_sequence uses these to measure one sequence, and the public
 * functions walk the input one sequence at a time. Input that is not UTF-8 is turned into text
 * either by replacement characters or by reading each byte as Latin-1.
 */
#include "text_encoding.h"

#include <utility>

namespace vone::core {

namespace {

struct Lead {
    std::size_t length = 0; // 0: not a lead byte
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
};

// Narrowed second-byte ranges rule out overlong forms (E0, F0), surrogates (ED) and values above
// U+10FFFF (F4). C0, C1 and F5 to FF are never lead bytes.
Lead lead_of(unsigned char byte)
{
    if (byte < 0x80)
        return { 1 };
    if (byte >= 0xC2 && byte <= 0xDF)
        return { 2 };
    if (byte == 0xE0)
        return { 3, 0xA0, 0xBF };
    if (byte == 0xED)
        return { 3, 0x80, 0x9F }; // no surrogates
    if (byte >= 0xE1 && byte <= 0xEF)
        return { 3 };
    if (byte == 0xF0)
        return { 4, 0x90, 0xBF };
    if (byte == 0xF4)
        return { 4, 0x80, 0x8F };
    if (byte >= 0xF1 && byte <= 0xF3)
        return { 4 };
    return {};
}

// The number of bytes of the longest valid-looking prefix of the sequence at i (at least 1), and
// whether the whole sequence is valid. One bad sequence thus gives one U+FFFD.
std::pair<std::size_t, bool> scan_sequence(std::string_view bytes, std::size_t i)
{
    auto const at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    Lead const lead = lead_of(at(i));
    if (lead.length <= 1)
        return { 1, lead.length == 1 };
    // A bad second byte consumes only the lead, so the next byte is scanned on its own.
    if (i + 1 >= bytes.size() || at(i + 1) < lead.low || at(i + 1) > lead.high)
        return { 1, false };
    std::size_t k = i + 2;
    while (k < i + lead.length && k < bytes.size() && (at(k) & 0xC0) == 0x80)
        ++k;
    // With E2 82 41, E2 wants 3 bytes and 82 fits, but 41 is no continuation. The result is {2,
    // false}: one U+FFFD for E2 82, then 41 reads as "A".
    return { k - i, k == i + lead.length };
}

} // namespace

bool is_valid_utf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        auto const [length, valid] = scan_sequence(bytes, i);
        if (!valid)
            return false;
        i += length;
    }
    return true;
}

std::string to_lossy_utf8(std::string_view bytes)
{
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    // Each bad sequence is at least one byte and becomes three, so the output may still grow past
    // this.
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        auto const [length, valid] = scan_sequence(bytes, i);
        if (valid)
            out.append(bytes.substr(i, length));
        else
            out.append("\xEF\xBF\xBD");
        i += length;
    }
    return out;
}

// For example, U+20AC gives E2 82 AC: 0xE0|2, 0x80|0x02 and 0x80|0x2C.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string decode_text_file(std::string_view bytes)
{
    if (is_valid_utf8(bytes)) {
        constexpr std::string_view BOM = "\xEF\xBB\xBF";
        // Repeated byte-order marks at the start are all dropped; one later in the text is kept.
        while (bytes.substr(0, BOM.size()) == BOM)
            bytes.remove_prefix(BOM.size());
        return std::string(bytes);
    }
    std::string out;
    // Each byte of 0x80 or above becomes two bytes, so 0xE9 becomes C3 A9.
    out.reserve(bytes.size() * 2);
    for (unsigned char const c : bytes)
        append_utf8(out, c);
    return out;
}

} // namespace vone::core
