// The texts of the media tools that reach the pages, word for word.
#pragma once

#include <string_view>

namespace vone::media::texts {

// A bare code rather than a sentence: the page checks for ffmpeg first and never shows it.
inline constexpr std::string_view FFMPEG_MISSING = "FFMPEG_MISSING";
inline constexpr std::string_view INSTALL_FFMPEG
    = "Veuillez installer ffmpeg via votre gestionnaire de paquets (brew install ffmpeg / apt install ffmpeg).";

inline constexpr std::string_view NO_USABLE_AUDIO = "Aucune piste audio exploitable.";

inline constexpr std::string_view PROXY_FAILED = "Création du proxy impossible.";
inline constexpr std::string_view CONVERSION_START_FAILED = "Erreur conversion : {}";
inline constexpr std::string_view CONVERSION_FAILED = "Conversion impossible : {}";
// Stands in for ffmpeg's last diagnostic line when it wrote none.
inline constexpr std::string_view CONVERSION_FAILED_UNKNOWN = "erreur";

inline constexpr std::string_view EXPORT_STARTED = "Encodage FFmpeg démarré…";
inline constexpr std::string_view EXPORT_PROGRESS = "Encodage {} %…";
inline constexpr std::string_view EXPORT_START_FAILED = "Démarrage FFmpeg impossible : {}";
inline constexpr std::string_view EXPORT_CANCELLING = "Annulation en cours…";
inline constexpr std::string_view EXPORT_CANCELLED = "Exportation annulée par l’utilisateur.";
inline constexpr std::string_view EXPORT_DONE = "Exportation terminée et vérifiée !";
inline constexpr std::string_view EXPORT_FAILED = "Échec lors de l’encodage FFmpeg.";
inline constexpr std::string_view TEMP_WRITE_FAILED = "Écriture temporaire impossible : {}";

inline constexpr std::string_view INVALID_SUBTITLE_LINK = "Lien de sous-titre invalide.";
inline constexpr std::string_view INVALID_LINK = "Lien invalide.";
inline constexpr std::string_view INVALID_SUBTITLE_LANGUAGE = "Langue de sous-titre invalide.";
inline constexpr std::string_view SUBTITLE_INFLATE_FAILED = "Décompression sous-titre impossible : {}";

// The loopback listener of the stream server could not be made; the system's own text follows.
inline constexpr std::string_view MEDIA_SERVER_UNAVAILABLE = "Serveur média local indisponible : {}";

} // namespace vone::media::texts
