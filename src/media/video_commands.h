// The ffmpeg jobs' command bodies: waveform peaks, speech detection, proxies, conversions and the
// video export with its status, cancel and temporary recordings.
#pragma once

#include "core/dispatcher.h"

namespace vone::media {

void bind_video_commands(core::CommandBindings& bindings);

} // namespace vone::media
