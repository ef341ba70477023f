// The user's home folder and the folders named in the XDG user-directories file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vone::core {

// HOME when it is set and non-empty, else the home folder of the user database; empty when unknown.
std::string home_folder();

// The folder the user-directories text sets for a key such as "PICTURES" (the line
// XDG_PICTURES_DIR="$HOME/Images" or an absolute path); nothing when the key is not set. "$HOME" needs
// a known home folder. When the key appears twice the last line holds, as in the shell.
std::optional<std::string> user_dir_in_text(std::string_view text, std::string_view key, std::string const& home);

// The same key read from "user-dirs.dirs" in XDG_CONFIG_HOME (when absolute), else in ".config" of the
// home folder; nothing when the file or the key is missing.
std::optional<std::string> xdg_user_dir(std::string_view key);

} // namespace vone::core
