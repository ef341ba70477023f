#include "commands/bind_all.h"

#include "core/core_commands.h"

namespace vone {

void bind_backend_commands(core::CommandBindings& bindings, core::StartupFileState& startup_file)
{
    core::bind_core_commands(bindings, startup_file);
}

} // namespace vone
