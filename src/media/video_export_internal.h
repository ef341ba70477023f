// What the export's tests reach beyond the public interface.
#pragma once

#include "video_export.h"

#include <functional>

namespace vone::media::internal {

// run_video_export, with a function called after the state is reset and before ffmpeg is started: a
// cancel made there finds no process to kill yet.
Result<VideoExportState> run_video_export(VideoExportRequest const& request, std::function<void()> const& before_start);

// Puts back the record and the process id slot of a program that has made no export yet.
void reset_export_state();

} // namespace vone::media::internal
