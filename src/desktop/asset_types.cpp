#include "asset_types.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vone::desktop {

namespace {

std::string lower_extension(std::string_view path)
{
    auto const slash = path.rfind('/');
    auto const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto const dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(name.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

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

// The five types the page itself uses come first; the rest covers what the front end ships besides
// (the recognition core and its language data, fonts, pictures, source maps).
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> CONTENT_TYPES { {
    { ".html", "text/html" },
    { ".js", "text/javascript" },
    { ".css", "text/css" },
    { ".png", "image/png" },
    { ".json", "application/json" },
    { ".mjs", "text/javascript" },
    { ".wasm", "application/wasm" },
    { ".map", "application/json" },
    { ".svg", "image/svg+xml" },
    { ".jpg", "image/jpeg" },
    { ".jpeg", "image/jpeg" },
    { ".gif", "image/gif" },
    { ".webp", "image/webp" },
    { ".ico", "image/x-icon" },
    { ".woff", "font/woff" },
    { ".woff2", "font/woff2" },
    { ".ttf", "font/ttf" },
    { ".otf", "font/otf" },
    { ".txt", "text/plain" },
    { ".xml", "application/xml" },
    { ".gz", "application/gzip" },
    { ".pdf", "application/pdf" },
} };

} // namespace

std::string_view content_type_for(std::string_view path)
{
    auto const extension = lower_extension(path);
    for (auto const& [known, type] : CONTENT_TYPES) {
        if (extension == known)
            return type;
    }
    return "application/octet-stream";
}

bool is_script_path(std::string_view path)
{
    auto const extension = lower_extension(path);
    return extension == ".js" || extension == ".mjs";
}

std::string percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int const high = hex_value(text[i + 1]);
            int const low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace vone::desktop
