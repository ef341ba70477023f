// The texts of the PC tools that reach the pages, word for word.
#pragma once

#include <string_view>

namespace vone::tools::texts {

inline constexpr std::string_view DEFAULT_HOST_NAME = "Mon ordinateur";
inline constexpr std::string_view DEFAULT_USER_NAME = "Utilisateur";
inline constexpr std::string_view DEFAULT_CPU_MODEL = "Processeur";

inline constexpr std::string_view KILL_OWN_PROCESS = "Impossible d’arrêter Velmarix Suite depuis lui-même.";
inline constexpr std::string_view KILL_REFUSED = "Droits insuffisants pour fermer ce processus système.";
inline constexpr std::string_view KILL_NOT_FOUND = "Ce programme est déjà fermé ou introuvable.";

inline constexpr std::string_view BACKUP_NOT_RECOGNISED = "Fichier de sauvegarde Velmarix non reconnu.";
inline constexpr std::string_view NOT_UTF8 = "stream did not contain valid UTF-8";

} // namespace vone::tools::texts
