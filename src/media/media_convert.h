// The two cached conversions: the video editor's light proxies and the player's browser-compatible
// MP4 copies, each made once by ffmpeg and handed back from the media cache afterwards.
#pragma once

#include "core/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace vone::media {

// The proxy of a source: an H.264 MP4 at most 1280 pixels wide in the proxies folder. Errors:
// "FFMPEG_MISSING", the system's error text (source metadata, ffmpeg start), "Création du proxy
// impossible." when ffmpeg fails.
Result<std::string> build_proxy(std::string const& input_path);

// A copy of the source that the webview plays: the video copied and the sound made AAC ("fast"),
// else, or when force_full_video, the whole file transcoded to H.264 ("full"). Errors:
// "FFMPEG_MISSING", the system's error text (source metadata), "Erreur conversion : {}" (ffmpeg start),
// "Conversion impossible : {}" with ffmpeg's last diagnostic line when the full transcode fails.
Result<std::string> convert_media(std::string const& file_path, bool force_full_video);

// The last line of a diagnostic text ("\n" ends lines, one trailing "\r" is dropped), or nothing when
// the text holds no line.
std::optional<std::string> last_line(std::string_view text);

} // namespace vone::media
