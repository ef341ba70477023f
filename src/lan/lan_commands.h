// The lan_media_* command bodies: start, status and stop of the LAN media server.
#pragma once

#include "core/dispatcher.h"

namespace vone::lan {

void bind_lan_commands(core::CommandBindings& bindings);

} // namespace vone::lan
