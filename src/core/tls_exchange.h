// One request and its whole response over a checked TLS connection: the socket and TLS work shared
// by the clients that fetch from the network.
#pragma once

#include "core/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vone::core {

// What happens when the deadline of the whole exchange runs out while connecting or during the
// TLS handshake.
enum class DeadlineWhileConnecting {
    // "Délai de réponse du serveur dépassé", as for any later read or write.
    ReportDeadline,
    // The failure of the step itself: the connection failure text or "the handshake process was
    // interrupted".
    ReportStepFailure,
};

struct TlsExchangeSettings {
    std::uint16_t port = 443;
    // Waiting for one TCP connection to be accepted.
    std::chrono::milliseconds connect_timeout { 10'000 };
    // Waiting for any single read or write, the TLS handshake's included.
    std::chrono::milliseconds receive_timeout { 12'000 };
    std::chrono::milliseconds send_timeout { 12'000 };
    // The end of the whole exchange, from the first connection attempt to the last byte. Every wait
    // above is shortened when this is nearer.
    std::chrono::steady_clock::time_point deadline;
    // Everything the server sends, head included.
    std::size_t max_response_bytes = 64 * 1024 * 1024;
    // The oldest TLS version accepted, as OpenSSL numbers them (TLS1_2_VERSION, for one); 0 keeps
    // the library's default.
    int min_tls_version = 0;
    // The text of a failed name resolution or connection, with "{}" for the system's reason.
    std::string_view unreachable_text = "Réseau indisponible : {}";
    DeadlineWhileConnecting deadline_while_connecting = DeadlineWhileConnecting::ReportDeadline;
};

// Resolves host and tries its addresses in the resolver's order until one connects, then speaks
// TLS with host as the server name, the certificate checked against host with the system's trust
// store, sends request and reads until the server closes. Returns the raw bytes received.
// Failures are one text: settings.unreachable_text (connection), the TLS library's text,
// "the handshake process was interrupted", the system's text (sending or reading, a silence longer
// than the time-outs included), "Délai de réponse du serveur dépassé" (after the deadline) and
// "Réponse serveur trop volumineuse" (beyond settings.max_response_bytes).
Result<std::string> tls_exchange(std::string const& host, std::string_view request, TlsExchangeSettings const& settings);

// The same exchange with the bytes handed to receive as they arrive, never kept whole: a large
// download goes to disk as it comes. An error from receive ends the exchange with that error.
using ReceiveFn = std::function<Result<void>(std::string_view bytes)>;
Result<void> tls_exchange_streamed(std::string const& host, std::string_view request, TlsExchangeSettings const& settings,
    ReceiveFn const& receive);

// False when text holds a blank, a control character or DEL. A host or path that goes into a
// request line or Host header as it stands must pass: a CR LF would let outside input rewrite the
// request, and a NUL would cut the host short before name resolution.
bool is_request_safe(std::string_view text);

} // namespace vone::core
