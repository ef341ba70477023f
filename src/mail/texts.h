// User-visible texts of the mail engine, exact wording.
#pragma once

#include <string_view>

namespace vone::mail::texts {

inline constexpr std::string_view ACCOUNT_NOT_FOUND = "Compte introuvable.";

// Placeholders of a message record.
inline constexpr std::string_view UNKNOWN_SENDER = "(Inconnu)";
inline constexpr std::string_view NO_SUBJECT = "(Sans objet)";
inline constexpr std::string_view UNREADABLE_MESSAGE = "(Message illisible)";
inline constexpr std::string_view UNNAMED_ATTACHMENT = "piece-jointe";

inline constexpr std::string_view MESSAGE_DOWNLOAD_FAILED = "Impossible de télécharger le message : {}";
inline constexpr std::string_view MESSAGE_GONE = "Ce message n’existe plus sur le serveur ou est vide.";

} // namespace vone::mail::texts
