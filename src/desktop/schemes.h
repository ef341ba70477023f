// The program's URI schemes in the web context of its own pages: "vone" serves the embedded front end
// (vone://localhost/index.html), "vone-asset" serves local files inside the asset scope.
#pragma once

#include "app_config.h"

#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace vone::desktop {

// Both schemes are registered as secure and CORS-enabled. The configuration and the folder must
// outlive the context.
class Bridge;

// The page scheme also takes the bridge's byte path (BYTES_PATH).
void register_schemes(
    WebKitWebContext* context, AppConfig const& config, std::string const& app_data_folder, Bridge& bridge);

} // namespace vone::desktop
