// Binds the bodies of the PC-tool commands to the command table.
#pragma once

#include "core/dispatcher.h"

namespace vone::tools {

void bind_tools_commands(core::CommandBindings& bindings);

} // namespace vone::tools
