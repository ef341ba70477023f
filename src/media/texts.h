// The texts of the media tools that reach the pages, word for word.
#pragma once

#include <string_view>

namespace vone::media::texts {

// A bare code rather than a sentence: the page checks for ffmpeg first and never shows it.
inline constexpr std::string_view FFMPEG_MISSING = "FFMPEG_MISSING";
inline constexpr std::string_view INSTALL_FFMPEG
    = "Veuillez installer ffmpeg via votre gestionnaire de paquets (brew install ffmpeg / apt install ffmpeg).";

inline constexpr std::string_view INVALID_SUBTITLE_LINK = "Lien de sous-titre invalide.";
inline constexpr std::string_view INVALID_LINK = "Lien invalide.";
inline constexpr std::string_view INVALID_SUBTITLE_LANGUAGE = "Langue de sous-titre invalide.";
inline constexpr std::string_view SUBTITLE_INFLATE_FAILED = "Décompression sous-titre impossible : {}";

} // namespace vone::media::texts
