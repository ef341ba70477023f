// Binds the bodies of the file tools (saving, sibling listings, duplicates, bulk rename, disk space),
// the desktop actions (folder, trash) and the cloud-drive folders to the command table.
#pragma once

#include "core/dispatcher.h"

namespace vone::tools {

void bind_file_tools_commands(core::CommandBindings& bindings);

} // namespace vone::tools
