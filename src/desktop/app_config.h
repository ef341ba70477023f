// The application configuration: identity, the main window, the security policy of the pages, the
// asset scope and the embedded front end. Fixed when the program is built.
#pragma once

#include "embedded_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace vone::desktop {

struct WindowSpec {
    std::string label;
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;  // 0: no minimum
    int min_height = 0;
};

// The eight folders whose whole subtree the asset scheme may serve ("$DOCUMENT/**" …).
enum class ScopeFolder { Document, Download, Picture, Video, Music, Desktop, AppData, LocalData };

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string description;
    std::string authors;
    WindowSpec main_window;
    std::string content_security_policy; // with the hash of every embedded script
    std::vector<ScopeFolder> asset_scope;
    EmbeddedTable const* assets = nullptr;
};

// Builds the configuration. Reads nothing from disk or the environment.
AppConfig generate_context();

} // namespace vone::desktop
