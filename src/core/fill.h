// fill(): puts arguments in the "{}" places of a text, left to right (g++ 12 has no <format>).
#pragma once

#include <string>
#include <string_view>

namespace vone {

namespace detail {
inline void fill_into(std::string& out, std::string_view text) { out.append(text); }

template <typename First, typename... Rest>
void fill_into(std::string& out, std::string_view text, First const& first, Rest const&... rest)
{
    auto const at = text.find("{}");
    if (at == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.append(text.substr(0, at));
    if constexpr (std::is_arithmetic_v<First>)
        out.append(std::to_string(first));
    else
        out.append(std::string_view(first));
    fill_into(out, text.substr(at + 2), rest...);
}
} // namespace detail

template <typename... Args>
std::string fill(std::string_view text, Args const&... args)
{
    std::string out;
    out.reserve(text.size() + 32);
    detail::fill_into(out, text, args...);
    return out;
}

} // namespace vone
