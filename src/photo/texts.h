// User-visible texts of the photo engine, exact wording.
#pragma once

#include <string_view>

namespace vone::photo::texts {

// Where a text holds "{}", that is the place for the path or detail supplied with it.
inline constexpr std::string_view INVALID_PATH = "Chemin invalide.";
inline constexpr std::string_view FOLDER_NOT_FOUND = "Dossier introuvable : {}";
inline constexpr std::string_view UNSUPPORTED_FORMAT = "Format natif non supporté par le moteur maison : {}";
inline constexpr std::string_view INVALID_RGBA_BUFFER = "Tampon RGBA invalide pour l'encodage.";
inline constexpr std::string_view PROTECTED_FOLDER = "Écriture bloquée dans un dossier système protégé.";
inline constexpr std::string_view CREATE_FAILED = "Création impossible : {}";
inline constexpr std::string_view READ_FAILED = "Lecture impossible : {}";
inline constexpr std::string_view UNREADABLE_FORMAT = "Format illisible : {}";
inline constexpr std::string_view DECODE_FAILED = "Décodage impossible : {}";
inline constexpr std::string_view RESIZE_TOO_LARGE = "Redimensionnement impossible : dimensions de sortie trop grandes";

// Decoder messages, placed after "Décodage impossible : ".
inline constexpr std::string_view UNKNOWN_IMAGE_FORMAT = "format d'image non reconnu";
// The limits are written into the wording itself and are not taken from MAX_DECODED_SIDE or the
// decode budget, so the two do not follow each other.
inline constexpr std::string_view IMAGE_TOO_LARGE = "image trop grande (limite 16384 × 16384 pixels, 512 Mio)";
// The PNG codec also gives this text when libpng's structures cannot be made.
inline constexpr std::string_view IMAGE_DAMAGED = "image endommagée";
inline constexpr std::string_view NOT_A_REGULAR_FILE = "ce n'est pas un fichier ordinaire";
inline constexpr std::string_view FILE_TOO_LARGE = "fichier trop volumineux";

} // namespace vone::photo::texts
