// User-visible texts of the transfer server for phones, exact wording.
#pragma once

#include <string_view>

namespace vone::lan::drop_texts {

// The error start_quick_drop returns when every port of the walk is taken.
inline constexpr std::string_view NO_FREE_PORT = "Aucun port réseau disponible pour Velmarix Drop.";
inline constexpr std::string_view CONNECTION_CLOSED = "Connexion fermée.";
inline constexpr std::string_view HEAD_TOO_LARGE = "Header HTTP trop volumineux.";
inline constexpr std::string_view LOCKED_OUT = "Trop de tentatives PIN. Reessayez dans 30 secondes.";
inline constexpr std::string_view NOT_FOUND = "Not Found";
inline constexpr std::string_view MISDIRECTED = "Misdirected Request";
inline constexpr std::string_view FOREIGN_ORIGIN = "Forbidden";
inline constexpr std::string_view UNKNOWN_FILE = "Introuvable";
// BAD_UPLOAD_SIZE and NOTE_STORED are ready-made JSON bodies, not plain text.
inline constexpr std::string_view BAD_UPLOAD_SIZE = "{\"error\":\"Taille invalide\"}";
inline constexpr std::string_view NOTE_TOO_LONG = "Note trop longue";
inline constexpr std::string_view NOTE_STORED = "{\"ok\":true}";
// The folder name that quick_drop_inbox_dir joins to the download or data folder.
inline constexpr std::string_view INBOX_FOLDER = "Velmarix Drop";
inline constexpr std::string_view DEFAULT_UPLOAD_NAME = "fichier";
// shared_name uses this when a path has no final name or its name is not valid UTF-8.
inline constexpr std::string_view DEFAULT_SHARED_NAME = "fichier";

} // namespace vone::lan::drop_texts
