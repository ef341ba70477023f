// Names the office commands take from a path: the recents name and the document title.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vone::docs {

// The last component of the path when it is an ordinary name. Components are walked one by one:
// empty ones (repeated or trailing "/") and "." are skipped, so "/a/report.docx/" and "a/report.docx/."
// both end in "report.docx"; an empty path, "/", "." and a path ending in ".." have none.
std::optional<std::string> final_path_component(std::string_view path);

// The name the recents list shows: the final component, else the family's default name.
std::string recents_name(std::string_view path, std::string_view default_name);

// The title of a read document: the final component without its last extension (the whole name
// when it has no "." or only a leading one), else, or when that is not valid UTF-8, the default.
std::string document_title(std::string_view path, std::string_view default_title);

} // namespace vone::docs
