// User-visible texts of the mail engine, exact wording.
#pragma once

#include <string_view>

namespace vone::mail::texts {

// Texts with no {} slot are shown as they stand; the others are format strings whose slots are
// filled in order.
inline constexpr std::string_view ACCOUNT_NOT_FOUND = "Compte introuvable.";
inline constexpr std::string_view ACCOUNTS_UNREADABLE = "Le fichier des comptes est illisible ; il n’a pas été modifié.";

// Placeholders of a message record.
inline constexpr std::string_view UNKNOWN_SENDER = "(Inconnu)";
// These stand in for a field of a message record that is missing or cannot be read.
inline constexpr std::string_view NO_SUBJECT = "(Sans objet)";
inline constexpr std::string_view UNREADABLE_MESSAGE = "(Message illisible)";
// Unlike the three above, this one has no parentheses, spaces or accents.
inline constexpr std::string_view UNNAMED_ATTACHMENT = "piece-jointe";

// The single slot takes the cause of the failure.
inline constexpr std::string_view MESSAGE_DOWNLOAD_FAILED = "Impossible de télécharger le message : {}";
inline constexpr std::string_view MESSAGE_GONE = "Ce message n’existe plus sur le serveur ou est vide.";

// The IMAP session.
inline constexpr std::string_view CONNECT_FAILED
    = "Connexion au serveur {}:{} impossible ({}). Vérifiez votre connexion Internet ou l’adresse du serveur.";
// The two slots here and in STARTTLS_FAILED take the server first, then the cause.
inline constexpr std::string_view TLS_FAILED = "Connexion sécurisée impossible avec {} : {}";
inline constexpr std::string_view STARTTLS_FAILED = "Négociation STARTTLS impossible avec {} : {}";
// The server is the only slot; the text says that an unencrypted connection is refused.
inline constexpr std::string_view STARTTLS_MISSING
    = "Le serveur ({}) ne propose pas STARTTLS : connexion non chiffrée refusée.";
// Shown without naming the server, as are the two interruption texts below.
inline constexpr std::string_view CLOSED_AT_ONCE = "Le serveur a fermé la connexion immédiatement.";
inline constexpr std::string_view CONNECTION_REFUSED_BY = "Connexion refusée par {} : {}";
inline constexpr std::string_view CONNECTION_INTERRUPTED = "Connexion interrompue par le serveur.";
inline constexpr std::string_view INTERRUPTED_IN_MESSAGE = "Connexion interrompue pendant la lecture d’un message.";
// Unlike its neighbours, it is in English and has no final period.
inline constexpr std::string_view FILL_FAILED = "failed to fill whole buffer";
inline constexpr std::string_view REPLY_TOO_LONG = "Réponse du serveur trop longue.";
// It has no slot, unlike CREDENTIALS_REFUSED below, which names the server.
inline constexpr std::string_view GMAIL_PASSWORD_REFUSED
    = "Mot de passe refusé par Gmail. Pour Gmail, vous devez utiliser un « Mot de passe d’application » à 16 "
      "lettres (créé dans votre Compte Google → Sécurité), et non votre mot de passe habituel.";
inline constexpr std::string_view CREDENTIALS_REFUSED
    = "Identifiant ou mot de passe refusé par le serveur ({}). Vérifiez vos identifiants dans « Modifier le compte ».";
// The first slot names the server, the second the cause.
inline constexpr std::string_view ENCRYPTION_REQUIRED
    = "Le serveur ({}) exige une connexion chiffrée (SSL/TLS ou STARTTLS) avant l’authentification : {}";
inline constexpr std::string_view AUTHENTICATION_FAILED = "Authentification impossible sur {} : {}";
// The server goes in the first slot and a cause in the parentheses.
inline constexpr std::string_view OAUTH2_REFUSED
    = "Token Web OAuth2 refusé ou expiré par {} ({}). Générez un nouveau token puis réessayez.";
// It starts in lower case and has no final period, as does OAUTH_EMPTY_TOKEN.
inline constexpr std::string_view CONTROL_CHARACTER_IN_LOGIN
    = "caractère de contrôle interdit dans l’identifiant ou le mot de passe";

// Mailbox operations and folders.
inline constexpr std::string_view EMPTY_FOLDER_NAME = "Nom de dossier vide.";
inline constexpr std::string_view INVALID_FOLDER_NAME = "Nom de dossier invalide.";

// The OAuth sign-in through the browser.
inline constexpr std::string_view OAUTH_CLIENT_ID_REQUIRED = "CLIENT_ID_REQUIRED";
// Each OAuth text with a slot has exactly one, for the cause.
inline constexpr std::string_view OAUTH_LISTENER_FAILED = "Impossible d’ouvrir le port de retour local : {}";
inline constexpr std::string_view OAUTH_WAIT_FAILED = "Délai d’attente dépassé : {}";
// Like the two invalid and incomplete answer texts, it has no slot and gives no cause.
inline constexpr std::string_view OAUTH_CANCELLED = "Autorisation refusée ou annulée dans le navigateur.";
inline constexpr std::string_view OAUTH_CONNECT_FAILED = "Connexion au serveur OAuth impossible : {}";
inline constexpr std::string_view OAUTH_ANSWER_INVALID = "Réponse OAuth invalide.";
inline constexpr std::string_view OAUTH_ANSWER_INCOMPLETE = "Réponse OAuth incomplète.";
inline constexpr std::string_view OAUTH_ANSWER_UNREADABLE = "Réponse OAuth illisible : {}";
inline constexpr std::string_view OAUTH_EXCHANGE_REFUSED = "Le serveur OAuth a refusé l’échange ({}).";
inline constexpr std::string_view OAUTH_EMPTY_TOKEN = "token vide";

} // namespace vone::mail::texts
