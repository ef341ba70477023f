// Names and components of paths, by text alone: nothing here touches the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::core {

// The text after the last "." of a name, unless that "." is its first character or the name is "..";
// nothing when the name has no such dot or the text is not valid UTF-8. The result is lower-cased in
// ASCII and may be empty ("photo." has the empty extension).
std::optional<std::string> name_extension(std::string_view name);

// The extension of a path's final component by the same rule; nothing when the path has no final name.
std::optional<std::string> path_extension(std::string_view path);

// The path without its final component, by components: "/a/b" gives "/a", "/a" gives "/", "b" gives
// "" and "/" or "" give nothing.
std::optional<std::string> folder_of_path(std::string_view path);

// The final component of a path ("b" for "/a/b/"), nothing for "/", "" and a path ending in "..".
std::optional<std::string> final_name_of_path(std::string_view path);

// folder + "/" + name, without doubling a "/" the folder already ends in. The name is always kept
// below the folder, even when it begins with "/".
std::string join_path(std::string_view folder, std::string_view name);

enum class ComponentKind { Root, CurrentDir, ParentDir, Normal };

struct PathComponent {
    ComponentKind kind = ComponentKind::Normal;
    std::string_view text; // "/", ".", ".." or the name
};

// The components of a path: a leading "/" is the root, repeated and trailing separators count once,
// and "." is kept only as the first component of a relative path ("./a/./b" is ".", "a", "b").
std::vector<PathComponent> path_components(std::string_view path);

// The path without its last component when that is a name, "." or "..", rebuilt from the components
// before it; nothing when the path is empty or ends at the root. "a" gives "" (the caller decides what
// an empty parent means).
std::optional<std::string> parent_by_components(std::string_view path);

} // namespace vone::core
