// The updater's texts, exact wording.
#pragma once

#include <string_view>

namespace vone::updater::texts {

// Callers get these texts exactly as written, so changing the wording changes what they see. Each
// "{}" is a slot where one detail is filled in at the point of use.
inline constexpr std::string_view HTTPS_ONLY = "Seul HTTPS est autorisé pour les mises à jour.";
inline constexpr std::string_view HOST_NOT_ALLOWED = "Serveur de mise à jour non autorisé.";
inline constexpr std::string_view SERVER_UNREACHABLE = "Serveur injoignable : {}";
inline constexpr std::string_view HANDSHAKE_INTERRUPTED = "the handshake process was interrupted";
inline constexpr std::string_view INVALID_RESPONSE = "Réponse serveur invalide";
inline constexpr std::string_view TOO_MANY_REDIRECTS = "Trop de redirections serveur.";
inline constexpr std::string_view SERVER_STATUS = "Serveur : {}";
// The bounds that this program adds to every update request.
inline constexpr std::string_view RESPONSE_TOO_LARGE = "Réponse serveur trop volumineuse";
// A response that goes past the request's limits ends with one of these two texts, or with the
// size text above.
inline constexpr std::string_view INVALID_TARGET = "Adresse de requête invalide";
inline constexpr std::string_view DEADLINE_EXCEEDED = "Délai de réponse du serveur dépassé";

// The single slot takes the host name that the download address must use.
inline constexpr std::string_view ADDRESS_NOT_ALLOWED = "URL de mise à jour non autorisée : domaine {} requis.";
inline constexpr std::string_view MANIFEST_INVALID = "Manifeste de mise à jour invalide.";
inline constexpr std::string_view UNSUPPORTED_FORMAT = "Format d'installateur non pris en charge.";
inline constexpr std::string_view DOWNLOAD_INCOMPLETE = "Le fichier de mise à jour téléchargé semble incomplet.";
inline constexpr std::string_view DIGEST_INVALID
    = "Empreinte SHA-256 absente ou invalide dans le manifeste de mise à jour.";
// The first slot takes the digest named in the manifest, and the second takes the digest computed
// from the downloaded file.
inline constexpr std::string_view DIGEST_MISMATCH
    = "Vérification d'intégrité SHA-256 échouée (attendu {}, reçu {}). Exécution annulée par sécurité.";
inline constexpr std::string_view WRITE_FAILED = "Écriture impossible : {}";
// Each of the three start-failure texts takes the failure's detail. The package kind picks which
// text is used.
inline constexpr std::string_view DEB_START_FAILED = "Impossible d’installer le paquet .deb : {}";
inline constexpr std::string_view APPIMAGE_START_FAILED = "Impossible de lancer la nouvelle AppImage : {}";
inline constexpr std::string_view INSTALLER_START_FAILED = "Impossible de lancer la mise à jour : {}";

} // namespace vone::updater::texts
