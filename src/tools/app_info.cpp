#include "app_info.h"

#include "core/store.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vone::tools {

namespace {

#if defined(__x86_64__)
constexpr std::string_view ARCH = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view ARCH = "aarch64";
#else
constexpr std::string_view ARCH = "unknown";
#endif

std::string executable_path()
{
    char buffer[PATH_MAX];
    ssize_t const length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string home_folder()
{
    if (char const* home = std::getenv("HOME"); home && *home)
        return home;
    long const size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry { };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

// One entry of the XDG user-directories file: XDG_{NAME}_DIR="$HOME/…" or an absolute path.
std::optional<std::string> user_dir(std::string_view file, std::string_view name, std::string const& home)
{
    std::string const prefix = "XDG_" + std::string(name) + "_DIR=";
    std::optional<std::string> found;
    std::string_view rest = file;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        auto line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, prefix.size()) != prefix)
            continue;
        auto value = line.substr(prefix.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        constexpr std::string_view home_variable = "$HOME";
        if (value.substr(0, home_variable.size()) == home_variable
            && (value.size() == home_variable.size() || value[home_variable.size()] == '/')) {
            if (home.empty())
                continue;
            found = home + std::string(value.substr(home_variable.size()));
        } else if (!value.empty() && value.front() == '/') {
            found = std::string(value);
        }
        // The file may name the same folder twice; as with shell assignments the last one holds.
    }
    return found;
}

} // namespace

void to_json(nlohmann::ordered_json& j, AppInfo const& info)
{
    j = nlohmann::ordered_json {
        { "version", info.version },
        { "platform", info.platform },
        { "arch", info.arch },
        { "exePath", core::to_lossy_utf8(info.exe_path) },
        { "appDataDir", core::to_lossy_utf8(info.app_data_dir) },
        { "installDir", core::to_lossy_utf8(info.install_dir) },
        { "documentsDir", core::to_lossy_utf8(info.documents_dir) },
    };
}

std::string parent_folder(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto const slash = path.rfind('/');
    if (slash == std::string_view::npos || path == "/")
        return {};
    auto parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    return parent.empty() ? std::string("/") : std::string(parent);
}

std::string documents_dir()
{
    std::string const home = home_folder();
    std::string config;
    if (char const* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    else if (!home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        auto const file = sys::read_file(config + "/user-dirs.dirs");
        if (file) {
            for (std::string_view name : { "DOCUMENTS", "DOWNLOAD" }) {
                if (auto folder = user_dir(*file, name, home))
                    return std::move(*folder);
            }
        }
    }
    if (!home.empty())
        return home;
    return ".";
}

AppInfo app_info()
{
    AppInfo info;
    info.version = std::string(APP_VERSION);
    info.platform = "linux";
    info.arch = std::string(ARCH);
    info.exe_path = executable_path();
    info.install_dir = parent_folder(info.exe_path);
    info.app_data_dir = core::app_data_dir();
    info.documents_dir = documents_dir();
    return info;
}

} // namespace vone::tools
