// Binds the body of every back-end command that exists, for the program and the command runner alike.
#pragma once

#include "core/dispatcher.h"
#include "core/startup_file.h"

namespace vone {

void bind_backend_commands(core::CommandBindings& bindings, core::StartupFileState& startup_file);

} // namespace vone
