// The texts of the PC tools that reach the pages, word for word.
#pragma once

#include <string_view>

namespace vone::tools::texts {

// Names shown in the system reports, word for word as listed.
inline constexpr std::string_view DEFAULT_HOST_NAME = "Mon ordinateur";
inline constexpr std::string_view DEFAULT_USER_NAME = "Utilisateur";
inline constexpr std::string_view DEFAULT_CPU_MODEL = "Processeur";

// The three refusals a kill can meet: the program itself, a process it lacks the rights to close,
// and one already gone.
inline constexpr std::string_view KILL_OWN_PROCESS = "Impossible d’arrêter Velmarix Suite depuis lui-même.";
inline constexpr std::string_view KILL_REFUSED = "Droits insuffisants pour fermer ce processus système.";
inline constexpr std::string_view KILL_NOT_FOUND = "Ce programme est déjà fermé ou introuvable.";

inline constexpr std::string_view BACKUP_NOT_RECOGNISED = "Fichier de sauvegarde Velmarix non reconnu.";
// In English, unlike its neighbours, and kept as is so the page receives exactly this wording.
inline constexpr std::string_view NOT_UTF8 = "stream did not contain valid UTF-8";

// set_vault_pin returns this when the PIN, trimmed of Unicode white space at both ends, is under 4
// bytes: "ab1" fails, and "é12" passes with three characters because é takes two bytes.
inline constexpr std::string_view PIN_TOO_SHORT = "Le code PIN / mot de passe maître doit contenir au moins 4 caractères.";
// A code, not a sentence: verify_vault_pin returns it when the stored record lacks a salt or a
// hash, which keeps "no PIN yet" apart from a plain false for a wrong PIN.
inline constexpr std::string_view NO_PIN_SET = "NO_PIN_SET";
inline constexpr std::string_view PIN_DATA_INVALID = "Données PIN invalides";
inline constexpr std::string_view HELLO_NOT_CONFIGURED = "HELLO_NOT_CONFIGURED";
// read_vault_for_change returns this when the vault document cannot be read or is not a list of
// entries; the save or delete stops there, so the claim that nothing was modified holds.
inline constexpr std::string_view VAULT_UNREADABLE = "Le coffre-fort est illisible ; il n’a pas été modifié.";
// Also what set_vault_pin returns when no random salt can be drawn.
inline constexpr std::string_view SECRET_NOT_ENCRYPTED = "Chiffrement du secret impossible.";

inline constexpr std::string_view PASSWORD_TOO_SHORT = "Mot de passe trop court (minimum 4 caractères).";
// Each {} is filled in order by fill, here with the reason or the file.
inline constexpr std::string_view FILE_READ_FAILED = "Lecture impossible : {}";
inline constexpr std::string_view PROTECTION_FAILED = "Échec de la protection du fichier.";
inline constexpr std::string_view FILE_CREATE_FAILED = "Création impossible : {}";
inline constexpr std::string_view PROTECTED_FILE_INVALID = "Fichier protégé invalide ou endommagé.";
inline constexpr std::string_view WRONG_PASSWORD = "Mot de passe incorrect ou fichier modifié.";
inline constexpr std::string_view FILE_WRITE_FAILED = "Écriture impossible : {}";
inline constexpr std::string_view KEY_DERIVATION_FAILED = "invalid output buffer length";

inline constexpr std::string_view SHRED_NOT_FOUND = "Fichier introuvable.";
inline constexpr std::string_view SHRED_NOT_A_FILE = "Seuls les fichiers individuels peuvent être broyés.";
inline constexpr std::string_view SHRED_SYSTEM_FOLDER = "Par sécurité, les dossiers système ne peuvent pas être broyés.";
inline constexpr std::string_view SHRED_HARD_LINKED = "Fichier lié ailleurs : suppression sécurisée refusée.";
inline constexpr std::string_view SHRED_OPEN_REFUSED = "Ouverture en écriture refusée : {}";

inline constexpr std::string_view WRITE_FAILED_IN = "Écriture impossible dans {} : {}";
inline constexpr std::string_view FALLBACK_FILE_NAME = "fichier";
inline constexpr std::string_view RENAME_TARGET_EXISTS = "Un fichier porte déjà ce nom";
inline constexpr std::string_view SPACE_FOLDER_MISSING = "Le dossier sélectionné n’existe pas.";
inline constexpr std::string_view SPACE_ROOT_FILES = "(Fichiers à la racine)";
inline constexpr std::string_view CATEGORY_VIDEOS = "Vidéos";
inline constexpr std::string_view CATEGORY_IMAGES = "Photos & Images";
inline constexpr std::string_view CATEGORY_DOCUMENTS = "Documents & PDF";
inline constexpr std::string_view CATEGORY_AUDIO = "Audio & Musique";
inline constexpr std::string_view CATEGORY_ARCHIVES = "Archives & Coffres";
inline constexpr std::string_view CATEGORY_PROGRAMS = "Programmes";
inline constexpr std::string_view CATEGORY_OTHERS = "Autres fichiers";
// move_to_trash fills {} with an English description such as "could not access `x`: …", so the
// whole message stays in English.
inline constexpr std::string_view TRASH_FAILED = "Error during a `trash` operation: {}";
inline constexpr std::string_view CLOUD_DIR_UNREADABLE = "Impossible de lire le dossier : {}";

} // namespace vone::tools::texts
