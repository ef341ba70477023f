/*
 * Derives the names shown to the user from a path: the last ordinary component, the recents name
 * and the title without its extension. Each falls back to a default given by the caller.
 */
#include "office_paths.h"

#include "core/text_encoding.h"

namespace vone::docs {

std::optional<std::string> final_path_component(std::string_view path)
{
    std::optional<std::string_view> last;
    std::size_t start = 0;
    // The "<=" also visits the piece after a trailing "/". For "a/b" the pieces are "a" and "b";
    // start then becomes 4 and the loop ends.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        auto const component = path.substr(start, end - start);
        if (!component.empty() && component != ".")
            last = component;
        start = end + 1;
    }
    // Only a final ".." is refused; an earlier one, as in "a/../b", is not resolved and "b" is
    // kept.
    if (!last || *last == "..")
        return std::nullopt;
    return std::string(*last);
}

std::string recents_name(std::string_view path, std::string_view default_name)
{
    auto name = final_path_component(path);
    if (!name)
        return std::string(default_name);
    return core::to_lossy_utf8(*name);
}

std::string document_title(std::string_view path, std::string_view default_title)
{
    auto const name = final_path_component(path);
    if (!name)
        return std::string(default_title);
    auto const dot = name->rfind('.');
    // "report.final.docx" gives "report.final", while ".profile" stays whole.
    std::string stem = (dot == std::string::npos || dot == 0) ? *name : name->substr(0, dot);
    if (!core::is_valid_utf8(stem))
        return std::string(default_title);
    return stem;
}

} // namespace vone::docs
