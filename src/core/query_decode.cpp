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

std::string decode_query_component(std::string_view component)
{
    std::string bytes;
    bytes.reserve(component.size());
    for (std::size_t i = 0; i < component.size(); ++i) {
        char const c = component[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < component.size() && hex_value(component[i + 1]) >= 0
            && hex_value(component[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(component[i + 1]) * 16 + hex_value(component[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    return to_lossy_utf8(bytes);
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
        if (auto const equals = piece.find('='); equals != std::string_view::npos && piece.substr(0, equals) == key)
            return decode_query_component(piece.substr(equals + 1));
        if (amp == std::string_view::npos)
            return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

} // namespace vone::core
