/*
 * Splits and rebuilds path text without touching the file system. path_components underlies
 * path_extension and parent_by_components, while folder_of_path and final_name_of_path cut at the
 * last '/' after trimming trailing slashes. join_path rebuilds a parent from its components.
 */
#include "path_parts.h"

#include "text_encoding.h"

#include "ascii_text.h"

namespace vone::core {

namespace {

// Stops at one character so that "/" and "///" both stay "/" rather than becoming empty.
std::string_view trim_trailing_slashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

std::optional<std::string> name_extension(std::string_view name)
{
    auto const dot = name.rfind('.');
    // A dot at position 0 marks a hidden name, not an extension: ".bashrc" has none, while
    // "a.tar.gz" has "gz".
    if (dot == std::string_view::npos || dot == 0 || name == "..")
        return std::nullopt;
    auto const ext = name.substr(dot + 1);
    if (!is_valid_utf8(ext))
        return std::nullopt;
    return ascii_lower(ext);
}

std::optional<std::string> path_extension(std::string_view path)
{
    auto const components = path_components(path);
    if (components.empty() || components.back().kind != ComponentKind::Normal)
        return std::nullopt;
    return name_extension(components.back().text);
}

std::optional<std::string> folder_of_path(std::string_view path)
{
    path = trim_trailing_slashes(path);
    if (path.empty() || path == "/")
        return std::nullopt;
    auto const slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    if (slash == 0)
        return std::string("/");
    // The folder part is trimmed again, so "a//b" gives "a" rather than "a/".
    return std::string(trim_trailing_slashes(path.substr(0, slash)));
}

std::optional<std::string> final_name_of_path(std::string_view path)
{
    path = trim_trailing_slashes(path);
    if (path.empty() || path == "/")
        return std::nullopt;
    auto const slash = path.rfind('/');
    auto const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..")
        return std::nullopt;
    return std::string(name);
}

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out += '/';
    out += name;
    return out;
}

std::vector<PathComponent> path_components(std::string_view path)
{
    std::vector<PathComponent> out;
    std::size_t at = 0;
    // The root keeps "/" as its text, so rebuilding starts from join_path("", "/") = "/", and
    // join_path("/", "a") then gives "/a".
    if (!path.empty() && path.front() == '/') {
        out.push_back({ ComponentKind::Root, path.substr(0, 1) });
        at = 1;
    }
    bool first = out.empty();
    while (at < path.size()) {
        auto const end = std::min(path.find('/', at), path.size());
        auto const part = path.substr(at, end - at);
        // When end is the path's size, this moves past the end and the loop stops; empty parts
        // from "//" or a trailing "/" are skipped.
        at = end + 1;
        if (part.empty())
            continue;
        if (part == ".") {
            // first is already false after a root, so "/./a" drops its ".".
            if (first)
                out.push_back({ ComponentKind::CurrentDir, part });
        } else if (part == "..") {
            out.push_back({ ComponentKind::ParentDir, part });
        } else {
            out.push_back({ ComponentKind::Normal, part });
        }
        first = false;
    }
    return out;
}

std::optional<std::string> parent_by_components(std::string_view path)
{
    auto components = path_components(path);
    if (components.empty() || components.back().kind == ComponentKind::Root)
        return std::nullopt;
    components.pop_back();
    std::string out;
    for (auto const& component : components)
        out = join_path(out, component.text);
    return out;
}

} // namespace vone::core
