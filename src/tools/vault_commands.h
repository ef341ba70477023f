// Binds the bodies of the PIN-vault commands to the command table.
#pragma once

#include "core/dispatcher.h"

namespace vone::tools {

void bind_vault_commands(core::CommandBindings& bindings);

} // namespace vone::tools
