// The media_* command bodies that search for subtitles and download one.
#pragma once

#include "core/dispatcher.h"

namespace vone::media {

void bind_subtitle_commands(core::CommandBindings& bindings);

} // namespace vone::media
