/*
 * Gathers the program's facts: build constants, the executable's path from /proc/self/exe, and
 * folders from the user's environment. The install folder is derived from the executable path.
 * to_json turns the paths into lossy UTF-8 for the page.
 */
#include "app_info.h"

#include "core/store.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "core/user_dirs.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vone::tools {

namespace {

#if defined(__x86_64__)
// Chosen at compile time from the target the program was built for.
constexpr std::string_view ARCH = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view ARCH = "aarch64";
#else
constexpr std::string_view ARCH = "unknown";
#endif

std::string executable_path()
{
    char buffer[PATH_MAX];
    // readlink does not null-terminate. A length filling the whole buffer may be a cut-off path,
    // so it is treated like failure and gives "".
    ssize_t const length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

void to_json(nlohmann::ordered_json& j, AppInfo const& info)
{
    // Members come out in this order because ordered_json keeps insertion order.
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
    // Trailing slashes are dropped on both sides: "/opt//app/" trims to "/opt//app", splits at
    // index 5, and "/opt/" trims to "/opt".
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
    for (std::string_view key : { "DOCUMENTS", "DOWNLOAD" }) {
        // A key without a folder yields an empty optional, so the search falls through to the next
        // key.
        if (auto folder = core::xdg_user_dir(key))
            return std::move(*folder);
    }
    std::string home = core::home_folder();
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
    // An unreadable executable path is empty, which gives an empty install folder.
    info.install_dir = parent_folder(info.exe_path);
    info.app_data_dir = core::app_data_dir();
    info.documents_dir = documents_dir();
    return info;
}

} // namespace vone::tools
