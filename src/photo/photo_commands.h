// Binds the bodies of the photo commands to the command table.
#pragma once

#include "core/dispatcher.h"

namespace vone::photo {

void bind_photo_commands(core::CommandBindings& bindings);

} // namespace vone::photo
