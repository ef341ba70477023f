// A small blocking HTTPS client: one GET of one path on one host, the whole body returned.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace vone::core {

// Sends "GET {path} HTTP/1.1" to host on port 443 over TLS (server name and certificate checked
// against host with the system's trust store), with extra_headers (complete lines, each ending in
// CR LF, or empty) between the User-Agent and Connection lines, reads the response until the
// server closes and returns its body: the bytes after the head, decoded when they were sent in
// chunks. Only a status code of 200 succeeds; redirects are not followed. Failures are one text:
// "Réseau indisponible : {}" (connection), the TLS library's text, "the handshake process was
// interrupted", the system's text (sending or reading, a 12-second silence included),
// "Réponse serveur invalide", "Réponse serveur : {}" (status), "Adresse de requête invalide"
// (blanks or control characters in host or path), "Délai de réponse du serveur dépassé" (after
// 60 seconds) and "Réponse serveur trop volumineuse" (beyond 64 MiB).
//
// Test hook: when the environment variable VONE_TEST_HTTPS_PORT holds a port number, that port is
// used instead of 443. Only the test suites set it, to reach a TLS server on loopback.
Result<std::string> http_get(std::string_view host, std::string_view path, std::string_view extra_headers);

} // namespace vone::core
