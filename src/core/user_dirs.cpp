/*
 * Finds the user's home folder and resolves a key of the XDG user-directories file, such as the
 * pictures folder. xdg_user_dir chains the steps: home folder, then the config folder, then a
 * size-checked read of user-dirs.dirs, then the line parser user_dir_in_text.
 */
#include "user_dirs.h"

#include "sys.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vone::core {

namespace {

// The file is a few hundred bytes; a larger one is not a user-directories file.
constexpr std::size_t MAX_USER_DIRS_FILE = 65536;

std::string config_folder(std::string const& home)
{
    // A relative XDG_CONFIG_HOME is ignored and ~/.config used. With no home either, the empty
    // result makes xdg_user_dir return nothing.
    if (char const* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    if (home.empty())
        return {};
    return home + "/.config";
}

} // namespace

std::string home_folder()
{
    if (char const* home = std::getenv("HOME"); home && *home)
        return home;
    // sysconf gives -1 when the system sets no limit, so 16384 bytes are used then.
    long const size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry { };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

std::optional<std::string> user_dir_in_text(std::string_view text, std::string_view key, std::string const& home)
{
    std::string const prefix = "XDG_" + std::string(key) + "_DIR=";
    std::optional<std::string> found;
    std::string_view rest = text;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        auto line = rest.substr(0, end);
        // A last line without a newline is still parsed, and rest becomes empty so the loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // The prefix must match exactly after leading blanks: "XDG_PICTURES_DIR =" with a space
        // does not match.
        if (line.substr(0, prefix.size()) != prefix)
            continue;
        auto value = line.substr(prefix.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        constexpr std::string_view home_variable = "$HOME";
        // "$HOME" counts only when followed by '/' or the end. "$HOMEX/a" is neither expanded nor
        // absolute and is skipped. With home "/home/u", "$HOME/Images" gives "/home/u/Images".
        if (value.substr(0, home_variable.size()) == home_variable
            && (value.size() == home_variable.size() || value[home_variable.size()] == '/')) {
            // Skipping keeps any value found on an earlier line.
            if (home.empty())
                continue;
            found = home + std::string(value.substr(home_variable.size()));
        } else if (!value.empty() && value.front() == '/') {
            found = std::string(value);
        }
    }
    return found;
}

std::optional<std::string> xdg_user_dir(std::string_view key)
{
    std::string const home = home_folder();
    std::string const config = config_folder(home);
    if (config.empty())
        return std::nullopt;
    // O_NONBLOCK keeps the open from waiting when a FIFO stands in the file's place. fstat then
    // refuses anything but a regular file.
    auto fd = sys::open(config + "/user-dirs.dirs", O_RDONLY | O_NONBLOCK);
    if (!fd)
        return std::nullopt;
    struct stat info { };
    if (::fstat(fd->get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > MAX_USER_DIRS_FILE)
        return std::nullopt;
    auto const text = sys::read_all(fd->get());
    if (!text)
        return std::nullopt;
    return user_dir_in_text(*text, key, home);
}

} // namespace vone::core
