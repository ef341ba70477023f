// Binds the body of the font resolution command to the command table.
#pragma once

#include "core/dispatcher.h"

namespace vone::docs {

void bind_font_commands(core::CommandBindings& bindings);

} // namespace vone::docs
