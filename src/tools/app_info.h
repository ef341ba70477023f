// The program's own facts for the settings screen: version, platform and the folders it uses.
#pragma once

#include "core/identity.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vone::tools {

using core::APP_VERSION;

struct AppInfo {
    std::string version;
    std::string platform;
    std::string arch;
    std::string exe_path;
    std::string app_data_dir;
    std::string install_dir;
    std::string documents_dir;
};
void to_json(nlohmann::ordered_json& j, AppInfo const& info);

AppInfo app_info();

// The folder above path, by components: "/opt/app/bin/prog" gives "/opt/app/bin", "/prog" gives "/",
// and a path without a folder part (or the empty path) gives "".
std::string parent_folder(std::string_view path);

// The XDG documents folder, else the download folder, else the home folder, else ".".
std::string documents_dir();

} // namespace vone::tools
