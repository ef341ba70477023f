// Binds the bodies of the file-protection, shredding and hashing commands to the command table.
#pragma once

#include "core/dispatcher.h"

namespace vone::tools {

void bind_file_commands(core::CommandBindings& bindings);

} // namespace vone::tools
