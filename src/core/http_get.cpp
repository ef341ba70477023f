/*
 * Sends one HTTPS GET through tls_exchange and turns the raw response into a body or an error text
 * with parse_http_response. http_get_with first rejects any host or path that is_request_safe
 * refuses. It then copies the HttpGetSettings limits into TlsExchangeSettings, turning the overall
 * deadline into an absolute time taken at the call, and formats the request from REQUEST_TEMPLATE.
 * http_get runs it with default settings, swapping in the port from VONE_TEST_HTTPS_PORT when that
 * variable holds a valid one.
 */
#include "core/http_get.h"

#include "core/fill.h"
#include "core/http_get_internal.h"
#include "core/http_response.h"
#include "core/tls_exchange.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace vone::core {

namespace {

using Clock = std::chrono::steady_clock;

// The three "{}" take path, host and extra_headers in that order, so extra_headers must bring its
// own CR LF line endings.
constexpr std::string_view REQUEST_TEMPLATE
    = "GET {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: TemporaryUserAgent\r\n{}Connection: close\r\n\r\n";

constexpr std::string_view NETWORK_UNAVAILABLE = "Réseau indisponible : {}";
constexpr std::string_view INVALID_TARGET = "Adresse de requête invalide";

constexpr char const* TEST_PORT_VARIABLE = "VONE_TEST_HTTPS_PORT";

// Accepts only a whole decimal number from 1 to 65535: "8443" gives 8443, while "", "0", "70000"
// and "8443x" give nothing and the default port 443 stays.
std::optional<std::uint16_t> test_port()
{
    char const* value = std::getenv(TEST_PORT_VARIABLE);
    if (!value || !*value)
        return std::nullopt;
    std::string_view const text(value);
    unsigned port = 0;
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

} // namespace

Result<std::string> http_get_with(std::string_view host, std::string_view path, std::string_view extra_headers,
    HttpGetSettings const& settings)
{
    // The host goes into the Host header and the path into the request line as they stand, and
    // the caller's input (a subtitle link, for one) must not be able to rewrite the request.
    if (!is_request_safe(host) || !is_request_safe(path))
        return Error { std::string(INVALID_TARGET) };
    TlsExchangeSettings exchange;
    exchange.port = settings.port;
    exchange.connect_timeout = settings.connect_timeout;
    exchange.receive_timeout = settings.io_timeout;
    exchange.send_timeout = settings.io_timeout;
    // The deadline is fixed here, before connecting, so connection attempts, the handshake and
    // every read all count against the same 60 seconds.
    exchange.deadline = Clock::now() + settings.deadline;
    exchange.max_response_bytes = settings.max_response_bytes;
    exchange.unreachable_text = NETWORK_UNAVAILABLE;
    exchange.deadline_while_connecting = DeadlineWhileConnecting::ReportDeadline;
    // The request is built in full before the exchange starts, and any exchange failure returns
    // its text unchanged.
    auto const response
        = VONE_TRY(tls_exchange(std::string(host), fill(REQUEST_TEMPLATE, path, host, extra_headers), exchange));
    return parse_http_response(response);
}

Result<std::string> http_get(std::string_view host, std::string_view path, std::string_view extra_headers)
{
    HttpGetSettings settings;
    if (auto const port = test_port())
        settings.port = *port;
    return http_get_with(host, path, extra_headers, settings);
}

} // namespace vone::core
