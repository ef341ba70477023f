// The updater_ commands.
#pragma once

#include "core/dispatcher.h"

namespace vone::updater {

void bind_updater_commands(core::CommandBindings& bindings);

} // namespace vone::updater
