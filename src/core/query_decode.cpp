/*
 * Decodes the query part of a request target. query_param walks the "&"-separated pieces, compares
 * each raw key, and passes the first matching value to percent_decode with "+" as a blank, then
 * converts the result to UTF-8 lossily.
 */
#include "query_decode.h"

#include "text_encoding.h"

namespace vone::core {

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percent_decode(std::string_view text, bool plus_is_blank)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        // i + 2 < size makes sure both hex digits exist: "%41" decodes to "A", while "%4" at the
        // end or "%zz" is copied character by character.
        int const high = c == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        int const low = high >= 0 ? hex_value(text[i + 2]) : -1;
        if (low >= 0) {
            bytes.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            bytes.push_back(plus_is_blank && c == '+' ? ' ' : c);
        }
    }
    return bytes;
}

std::string decode_query_component(std::string_view component)
{
    return to_lossy_utf8(percent_decode(component, true));
}

std::optional<std::string> query_param(std::string_view target, std::string_view key)
{
    auto const mark = target.find('?');
    if (mark == std::string_view::npos)
        return std::nullopt;
    auto query = target.substr(mark + 1);
    for (;;) {
        auto const amp = query.find('&');
        auto const piece = query.substr(0, amp);
        // Example: in "/x?a=1&b=%20c" the key "b" gives " c"; a piece "b" with no "=" is passed
        // over.
        if (auto const equals = piece.find('='); equals != std::string_view::npos && piece.substr(0, equals) == key)
            return decode_query_component(piece.substr(equals + 1));
        if (amp == std::string_view::npos)
            return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

} // namespace vone::core
