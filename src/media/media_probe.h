// The media probe: what ffmpeg reports about a file, and how the webview should play it.
#pragma once

#include "core/json_decode.h"

#include <string>
#include <string_view>

namespace vone::media {

struct MediaProbeResult {
    double duration_sec = 0;
    std::string video_codec;
    std::string audio_codec;
    std::string recommended_mode; // "direct", "audio" or "full"
    bool ffmpeg_ready = false;
};
void to_json(core::OrderedJson& j, MediaProbeResult const& result);

// What the probe reads from ffmpeg's diagnostic report.
struct ProbeReport {
    double duration_sec = 0;
    std::string video_codec; // cover pictures (png, bmp, mjpeg) skipped
    std::string audio_codec;
};

// Reads the first usable "Duration:" value and the first video and audio codec names from the text
// that "ffmpeg -i" writes on its standard error.
ProbeReport parse_probe_report(std::string_view report);

// Whether the extension of the path's last component is one the webview plays as it stands.
bool has_direct_play_extension(std::string_view path);

// "direct" when the container and both codecs play in the webview, else "audio" when the video is
// H.264 and can be copied, else "full".
std::string recommended_mode(bool direct_play_extension, std::string_view video_codec, std::string_view audio_codec);

// Runs ffmpeg once on the file and recommends a play mode. It never fails: without ffmpeg, or when
// ffmpeg cannot be started or reports nothing, the mode follows from the extension alone.
MediaProbeResult probe_media(std::string const& file_path);

} // namespace vone::media
