// The texts of the media tools that reach the pages, word for word.
#pragma once

#include <string_view>

namespace vone::media::texts {

// A bare code rather than a sentence: the page checks for ffmpeg first and never shows it.
inline constexpr std::string_view FFMPEG_MISSING = "FFMPEG_MISSING";
inline constexpr std::string_view INSTALL_FFMPEG
    = "Veuillez installer ffmpeg via votre gestionnaire de paquets (brew install ffmpeg / apt install ffmpeg).";

} // namespace vone::media::texts
