#include "commands/bind_all.h"

#include "core/core_commands.h"
#include "documents/documents_commands.h"
#include "tools/file_tools_commands.h"
#include "tools/tools_commands.h"

namespace vone {

void bind_backend_commands(core::CommandBindings& bindings, core::StartupFileState& startup_file)
{
    core::bind_core_commands(bindings, startup_file);
    docs::bind_documents_commands(bindings);
    tools::bind_tools_commands(bindings);
    tools::bind_file_tools_commands(bindings);
}

} // namespace vone
