#include "updater/https_fetch.h"

#include "core/endpoints.h"
#include "core/fill.h"
#include "core/http_response.h"
#include "core/identity.h"
#include "core/text_encoding.h"
#include "core/tls_exchange.h"
#include "updater/texts.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <openssl/ssl.h>

namespace vone::updater {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view HTTPS_PREFIX = "https://";
constexpr std::string_view REQUEST_TEMPLATE
    = "GET {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: VelmarixSuite/{}\r\nAccept: */*\r\nConnection: close\r\n\r\n";

Error text_error(std::string_view text, int os_error = 0) { return Error { std::string(text), os_error }; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool is_allowed_host(std::string_view host)
{
    std::string_view const domain = core::MAKER_WEB_HOST;
    if (host == domain)
        return true;
    return host.size() > domain.size() + 1 && host.ends_with(domain)
        && host[host.size() - domain.size() - 1] == '.';
}

// The port text of an address: a decimal number up to 65535 with an optional "+"; anything else
// means the default port.
std::optional<std::uint16_t> read_port(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint16_t port = 0;
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return port;
}

Result<std::string> fetch_once(FetchTarget const& target, FetchSettings const& settings, Clock::time_point deadline)
{
    // The request line and Host header carry the path and host as they stand, and a redirect's
    // Location must not be able to rewrite the request.
    if (!core::is_request_safe(target.host) || !core::is_request_safe(target.path))
        return text_error(texts::INVALID_TARGET);
    core::TlsExchangeSettings exchange;
    exchange.port = target.port.value_or(settings.default_port.value_or(443));
    exchange.connect_timeout = settings.connect_timeout;
    exchange.receive_timeout = settings.receive_timeout;
    exchange.send_timeout = settings.send_timeout;
    exchange.deadline = deadline;
    exchange.max_response_bytes = settings.max_response_bytes;
    exchange.min_tls_version = TLS1_2_VERSION;
    exchange.unreachable_text = texts::SERVER_UNREACHABLE;
    exchange.deadline_while_connecting = core::DeadlineWhileConnecting::ReportStepFailure;
    // The connection and the certificate check use the host the tests may put on loopback; the
    // request names the host of the address.
    std::string const connect_host = core::service_host(target.host);
    return core::tls_exchange(connect_host, fill(REQUEST_TEMPLATE, target.path, target.host, core::APP_VERSION),
        exchange);
}

} // namespace

FetchSettings default_fetch_settings()
{
    FetchSettings settings;
    if (char const* value = std::getenv("VONE_TEST_HTTPS_PORT"); value && *value) {
        std::string_view const text(value);
        unsigned port = 0;
        auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (ec == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535)
            settings.default_port = static_cast<std::uint16_t>(port);
    }
    return settings;
}

Result<FetchTarget> parse_fetch_address(std::string_view address)
{
    if (!address.starts_with(HTTPS_PREFIX))
        return text_error(texts::HTTPS_ONLY);
    address.remove_prefix(HTTPS_PREFIX.size());
    auto const slash = address.find('/');
    std::string_view const authority = address.substr(0, slash);
    FetchTarget target;
    target.path = slash == std::string_view::npos ? "/" : std::string(address.substr(slash));
    auto const colon = authority.find(':');
    target.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
        auto port_text = authority.substr(colon + 1);
        port_text = port_text.substr(0, port_text.find(':'));
        target.port = read_port(port_text);
    }
    if (!is_allowed_host(target.host))
        return text_error(texts::HOST_NOT_ALLOWED);
    return target;
}

Result<FetchStep> read_fetch_response(std::string_view response, std::string_view current_host)
{
    auto const head_end = response.find("\r\n\r\n");
    if (response.size() < 4 || head_end == std::string_view::npos)
        return text_error(texts::INVALID_RESPONSE);
    std::string const head = core::to_lossy_utf8(response.substr(0, head_end));
    std::string_view const body = response.substr(head_end + 4);

    std::string_view status_line = std::string_view(head).substr(0, head.find('\n'));
    if (status_line.ends_with('\r'))
        status_line.remove_suffix(1);

    constexpr std::string_view REDIRECTS[] = { " 301 ", " 302 ", " 307 ", " 308 " };
    bool const redirect = std::any_of(std::begin(REDIRECTS), std::end(REDIRECTS),
        [&](std::string_view code) { return status_line.find(code) != std::string_view::npos; });
    if (redirect) {
        std::string_view rest = head;
        while (!rest.empty()) {
            auto const newline = rest.find('\n');
            std::string_view line = rest.substr(0, newline);
            rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
            if (line.size() < 9 || !ascii_lower(line.substr(0, 9)).starts_with("location:"))
                continue;
            std::string_view const value = trim(line.substr(line.find(':') + 1));
            if (value.starts_with(HTTPS_PREFIX))
                return FetchStep { std::string(value), {} };
            if (value.starts_with('/'))
                return FetchStep { fill("https://{}{}", current_host, value), {} };
            break;
        }
    }
    if (status_line.find(" 200 ") == std::string_view::npos)
        return Error { fill(texts::SERVER_STATUS, trim(status_line)) };
    if (ascii_lower(head).find("transfer-encoding: chunked") != std::string::npos)
        return FetchStep { std::nullopt, core::decode_http_chunks(body) };
    return FetchStep { std::nullopt, std::string(body) };
}

Result<std::string> https_get_following(std::string_view address, std::uint8_t redirect_limit,
    FetchSettings const& settings)
{
    auto const deadline = Clock::now() + settings.deadline;
    std::string current(address);
    unsigned followed = 0;
    for (;;) {
        auto const target = VONE_TRY(parse_fetch_address(current));
        auto const response = VONE_TRY(fetch_once(target, settings, deadline));
        auto step = VONE_TRY(read_fetch_response(response, target.host));
        if (!step.redirect)
            return std::move(step.body);
        if (followed == redirect_limit)
            return text_error(texts::TOO_MANY_REDIRECTS);
        ++followed;
        current = std::move(*step.redirect);
    }
}

} // namespace vone::updater
