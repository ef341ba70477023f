#include "file_entry.h"

#include "core/c_handle.h"
#include "core/text_encoding.h"

#include <unicode/ucasemap.h>

namespace vone::tools {

namespace {

using CaseMapPtr = CHandle<UCaseMap, ucasemap_close>;

std::string_view trim_trailing_slashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

void to_json(core::OrderedJson& j, FileEntry const& entry)
{
    j = { { "path", entry.path }, { "name", entry.name }, { "ext", entry.ext }, { "size", entry.size } };
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::string> name_extension(std::string_view name)
{
    auto const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    auto const ext = name.substr(dot + 1);
    if (!core::is_valid_utf8(ext))
        return std::nullopt;
    return ascii_lower(ext);
}

std::string unicode_lower(std::string_view text)
{
    std::string const source = core::to_lossy_utf8(text);
    UErrorCode status = U_ZERO_ERROR;
    CaseMapPtr map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status) || !map)
        return ascii_lower(source);
    // Lower-casing can lengthen a text (İ becomes two characters), so the buffer is sized twice.
    for (std::size_t capacity = source.size() + 16;; capacity *= 2) {
        std::string out(capacity, '\0');
        status = U_ZERO_ERROR;
        auto const length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
            source.data(), static_cast<int32_t>(source.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && capacity < source.size() * 8 + 64)
            continue;
        if (U_FAILURE(status))
            return ascii_lower(source);
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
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

} // namespace vone::tools
