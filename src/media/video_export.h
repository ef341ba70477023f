// The video export job: ffmpeg re-encodes the editor's recording into the chosen format while the
// pages follow its progress and may cancel it. One export at a time is tracked, process-wide.
#pragma once

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::media {

struct VideoExportState {
    bool running = false;
    bool cancelled = false;
    double progress_pct = 0;
    double elapsed_sec = 0;
    bool finished = false;
    bool ok = false;
    std::string output_path;
    std::string message;
};
void to_json(core::OrderedJson& j, VideoExportState const& state);

struct VideoExportRequest {
    std::string input_path;
    std::string output_path;
    std::string format;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fps = 0;
    std::uint32_t crf = 0;
    double duration_sec = 0;
    bool cleanup_input = false;
};

// ffmpeg's whole argument list for the request: input, the format's encoding options, the progress
// stream on standard output, then the output path, whose extension chooses the container.
std::vector<std::string> export_arguments(VideoExportRequest const& request);

// The microseconds of an "out_time_us=" progress line; nothing for any other line or a value that is
// not a number.
std::optional<double> progress_micros(std::string_view line);

// The share of the duration done, within 0..99 (a duration below half a second counts as 0.5 s).
double progress_percent(double micros, double duration_sec);

// Runs the export to its end and replies with the final state, also when it failed or was cancelled.
// Errors: "FFMPEG_MISSING" (nothing touched), "Démarrage FFmpeg impossible : {}" (also stored as the
// finished state's message), the system's error text when waiting for ffmpeg fails.
Result<VideoExportState> run_video_export(VideoExportRequest const& request);

// A copy of the current state.
VideoExportState current_export_state();

// Marks the export as cancelled and kills its ffmpeg. True when an ffmpeg was running.
bool cancel_video_export();

} // namespace vone::media
