// The media_* command bodies that find ffmpeg and probe files.
#pragma once

#include "core/dispatcher.h"

namespace vone::media {

void bind_media_commands(core::CommandBindings& bindings);

} // namespace vone::media
