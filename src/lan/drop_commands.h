// The drop_* command bodies: the transfer server for phones.
#pragma once

#include "core/dispatcher.h"

namespace vone::lan {

void bind_drop_commands(core::CommandBindings& bindings);

} // namespace vone::lan
