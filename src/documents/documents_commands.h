// Binds the bodies of the document commands to the command table.
#pragma once

#include "core/dispatcher.h"

namespace vone::docs {

void bind_documents_commands(core::CommandBindings& bindings);

} // namespace vone::docs
