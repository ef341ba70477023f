/*
 * Classifies paths by the lower-cased extension of their last component. A linear lookup in a
 * fixed table gives the content type, and .js or .mjs marks a script.
 */
#include "asset_types.h"

#include "core/ascii_text.h"

#include <array>
#include <utility>

namespace vone::desktop {

namespace {

// Only the last component is searched and the dot is kept, so "/a.b/c" has no extension and
// "/X.JS" gives ".js".
std::string lower_extension(std::string_view path)
{
    auto const slash = path.rfind('/');
    auto const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto const dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return core::ascii_lower(name.substr(dot));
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
    // Entries are tried in order; an unknown extension, or none at all, falls through to the
    // default.
    for (auto const& [known, type] : CONTENT_TYPES) {
        if (extension == known)
            return type;
    }
    return "application/octet-stream";
}

bool is_script_path(std::string_view path)
{
    // Case is ignored, so "APP.MJS" counts as a script.
    auto const extension = lower_extension(path);
    return extension == ".js" || extension == ".mjs";
}

} // namespace vone::desktop
