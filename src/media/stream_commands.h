// The media_* command bodies that give the pages the local stream server's URLs.
#pragma once

#include "core/dispatcher.h"

namespace vone::media {

void bind_stream_commands(core::CommandBindings& bindings);

} // namespace vone::media
