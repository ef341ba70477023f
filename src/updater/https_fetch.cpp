/*
 * Fetches over HTTPS, and only from the maker's host and its subdomains. parse_fetch_address
 * splits and checks each address, a fixed GET is built from the target, and read_head decides from
 * the status line and headers whether a response is a redirect or a 200 body. https_get_following
 * reads whole responses through read_fetch_response. https_get_streamed instead feeds bytes as
 * they arrive to a StreamedResponse state machine, which hands body pieces to the caller. Both
 * loops share one deadline across all redirects and check every redirect address from scratch, as
 * if it were the first.
 */
#include "updater/https_fetch.h"

#include "core/ascii_text.h"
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

using core::ascii_lower;

using core::trim_ascii;

using Clock = std::chrono::steady_clock;

constexpr std::string_view HTTPS_PREFIX = "https://";
// "Connection: close" makes the server end the stream after one response, so for a body sent
// without chunks the end of the connection is the end of the body.
constexpr std::string_view REQUEST_TEMPLATE
    = "GET {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: VelmarixSuite/{}\r\nAccept: */*\r\nConnection: close\r\n\r\n";

Error text_error(std::string_view text, int os_error = 0) { return Error { std::string(text), os_error }; }

// Only the characters of a plain DNS name: anything else ("?", "@", "%", a byte above 127 …) could
// make the resolver or the certificate check read the name otherwise than this test did.
bool is_plain_host_name(std::string_view host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
}

bool is_allowed_host(std::string_view host)
{
    if (!is_plain_host_name(host))
        return false;
    std::string_view const domain = core::MAKER_WEB_HOST;
    if (host == domain)
        return true;
    // A subdomain must end with the domain preceded by a dot. Were the domain example.com,
    // "a.example.com" passes, while "badexample.com" fails because the character before the
    // matching ending is not a dot.
    return host.size() > domain.size() + 1 && host.ends_with(domain)
        && host[host.size() - domain.size() - 1] == '.';
}

// The port text of an address: a decimal number up to 65535 with an optional "+"; anything else
// means the default port.
std::optional<std::uint16_t> read_port(std::string_view text)
{
    // from_chars does not accept a leading "+", so one is stripped first. The digit test then
    // refuses "", "-1" and "++80".
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint16_t port = 0;
    // Parsing straight into a uint16_t fails above 65535, so "70000" yields no port. The end check
    // refuses trailing text such as "80x".
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return port;
}

#ifdef VONE_UPDATER_TEST_HOST
// The test build of the updater reaches every address at its compiled-in loopback host, where the
// tests run their update server.
std::string connect_host(std::string const&) { return VONE_UPDATER_TEST_HOST; }
#else
std::string connect_host(std::string const& host) { return host; }
#endif

core::TlsExchangeSettings exchange_settings(FetchTarget const& target, FetchSettings const& settings,
    Clock::time_point deadline)
{
    core::TlsExchangeSettings exchange;
    // An explicit port wins, then the settings' default port, then 443.
    exchange.port = target.port.value_or(settings.default_port.value_or(443));
    exchange.connect_timeout = settings.connect_timeout;
    exchange.receive_timeout = settings.receive_timeout;
    exchange.send_timeout = settings.send_timeout;
    exchange.deadline = deadline;
    exchange.max_response_bytes = settings.max_response_bytes;
    exchange.min_tls_version = TLS1_2_VERSION;
    exchange.unreachable_text = texts::SERVER_UNREACHABLE;
    exchange.deadline_while_connecting = core::DeadlineWhileConnecting::ReportStepFailure;
    return exchange;
}

// fill replaces the placeholders in order: the path into the request line, the host into Host, the
// version into User-Agent.
std::string request_for(FetchTarget const& target) { return fill(REQUEST_TEMPLATE, target.path, target.host, core::APP_VERSION); }

Result<std::string> fetch_once(FetchTarget const& target, FetchSettings const& settings, Clock::time_point deadline)
{
    // The request line and Host header carry the path and host as they stand, and a redirect's
    // Location must not be able to rewrite the request.
    if (!core::is_request_safe(target.host) || !core::is_request_safe(target.path))
        return text_error(texts::INVALID_TARGET);
    return core::tls_exchange(connect_host(target.host), request_for(target), exchange_settings(target, settings, deadline));
}

// What the head of a response asks for: a redirect to a further address, or the body that follows,
// sent in chunks or not. Only a status of exactly 200 carries the body asked for.
struct HeadStep {
    std::optional<std::string> redirect;
    bool chunked = false;
};

Result<HeadStep> read_head(std::string_view raw_head, std::string_view current_host)
{
    // Invalid bytes in the head are replaced rather than failing the conversion, so the status
    // line can still be read.
    std::string const head = core::to_lossy_utf8(raw_head);
    std::string_view status_line = std::string_view(head).substr(0, head.find('\n'));
    if (status_line.ends_with('\r'))
        status_line.remove_suffix(1);

    // The status code itself, the word after the protocol: a code elsewhere in the line says nothing.
    auto const code_start = std::min(status_line.find(' '), status_line.size());
    // For "HTTP/1.1 302 Found" the code begins after the first space and is cut at the next one,
    // giving "302". A line with no space gives an empty code.
    std::string_view code = status_line.substr(code_start);
    code = code.substr(std::min(code.find_first_not_of(' '), code.size()));
    code = code.substr(0, code.find(' '));
    // Other codes, 303 included, are not followed and go on to the 200 test below.
    bool const redirect = code == "301" || code == "302" || code == "307" || code == "308";
    if (redirect) {
        std::string_view rest = head;
        while (!rest.empty()) {
            auto const newline = rest.find('\n');
            std::string_view line = rest.substr(0, newline);
            rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
            // Only the first nine characters are compared, lower-cased, so "Location:" and
            // "LOCATION:" both match. The first matching line decides.
            if (line.size() < 9 || !ascii_lower(line.substr(0, 9)).starts_with("location:"))
                continue;
            std::string_view const value = trim_ascii(line.substr(line.find(':') + 1));
            if (value.starts_with(HTTPS_PREFIX))
                return HeadStep { std::string(value), false };
            if (value.starts_with('/'))
                return HeadStep { fill("https://{}{}", current_host, value), false };
            // Any other Location value ends the search. The redirect status is then not 200 and
            // fails below with the status line.
            break;
        }
    }
    if (!core::is_status_200(status_line))
        return Error { fill(texts::SERVER_STATUS, trim_ascii(status_line)) };
    // Chunking is detected by searching the whole lower-cased head for this exact text, with one
    // space after the colon.
    return HeadStep { std::nullopt, ascii_lower(head).find("transfer-encoding: chunked") != std::string::npos };
}

// The cap on a response head, and also on one chunk-size line.
constexpr std::size_t MAX_HEAD_BYTES = 64 * 1024;

// Reads one response as its bytes arrive: the head is kept, the body of a 200 response is handed
// on (taken out of its chunks when the head says so) and the body of a redirect is dropped.
class StreamedResponse {
public:
    // Only references are kept, so the host text and receive must outlive the object. The streamed
    // loop meets this by building a new object for each response.
    StreamedResponse(std::string_view current_host, BodyFn const& receive)
        : m_current_host(current_host)
        , m_receive(receive)
    {
    }

    Result<void> feed(std::string_view bytes)
    {
        if (m_state == State::Head) {
            // The search restarts three bytes before the old end, so a "\r\n\r\n" split across
            // feeds is still found. For example, "\r\n\r" ends one feed and "\n" begins the next.
            std::size_t const searched_from = m_head.size() < 3 ? 0 : m_head.size() - 3;
            m_head.append(bytes);
            auto const end = m_head.find("\r\n\r\n", searched_from);
            if (end == std::string::npos) {
                if (m_head.size() > MAX_HEAD_BYTES)
                    return Error { std::string(texts::INVALID_RESPONSE) };
                return {};
            }
            auto const step = VONE_TRY(read_head(std::string_view(m_head).substr(0, end), m_current_host));
            m_redirect = step.redirect;
            // A redirect goes straight to Done, so its body is dropped and never reaches the
            // receiver.
            m_state = m_redirect ? State::Done : step.chunked ? State::ChunkSize : State::Body;
            // Bytes after the blank line that came in the same feed already belong to the body, so
            // they go through body() at once.
            std::string const rest = m_head.substr(end + 4);
            m_head.resize(end);
            return body(rest);
        }
        return body(bytes);
    }

    // At the end of the connection.
    Result<std::optional<std::string>> finish() const
    {
        // A connection that ends before a whole head arrived is an invalid response. Otherwise the
        // redirect, if any, tells the caller's loop to go on.
        if (m_state == State::Head)
            return Error { std::string(texts::INVALID_RESPONSE) };
        return m_redirect;
    }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Done };

    // The chunk framing is read as the whole-response reader does: framing that does not fit ends
    // the body quietly, the zero-size chunk ends it, and the CR LF after each chunk is skipped.
    Result<void> body(std::string_view bytes)
    {
        while (!bytes.empty()) {
            switch (m_state) {
            case State::Head:
            case State::Done:
                return {};
            case State::Body:
                // The whole piece goes to the receiver. An error from it ends the exchange.
                return m_receive(bytes);
            case State::ChunkSize: {
                auto const newline = bytes.find('\n');
                // A size line may be split across feeds; m_line gathers it until its newline
                // arrives.
                m_line.append(bytes.substr(0, newline));
                if (newline == std::string_view::npos) {
                    if (m_line.size() > MAX_HEAD_BYTES)
                        m_state = State::Done;
                    return {};
                }
                bytes.remove_prefix(newline + 1);
                std::string_view field = m_line;
                // Chunk extensions after ";" are dropped before parsing, so "1a;x=y" reads as
                // "1a".
                field = trim_ascii(field.substr(0, field.find(';')));
                auto const size = core::parse_chunk_size(field);
                m_line.clear();
                // An unreadable or zero size ends the body. Any trailer lines that follow are
                // discarded in Done.
                if (!size || *size == 0) {
                    m_state = State::Done;
                    return {};
                }
                m_chunk_left = *size;
                m_state = State::ChunkData;
                break;
            }
            case State::ChunkData: {
                // take never exceeds the bytes at hand, so a chunk larger than one feed is passed
                // on over several feeds while m_chunk_left counts down.
                auto const take = static_cast<std::size_t>(std::min<std::uint64_t>(m_chunk_left, bytes.size()));
                VONE_TRY_VOID(m_receive(bytes.substr(0, take)));
                bytes.remove_prefix(take);
                m_chunk_left -= take;
                if (m_chunk_left == 0) {
                    m_state = State::ChunkEnd;
                    // The two bytes after each chunk's data are skipped unchecked, even when they
                    // arrive across feeds.
                    m_end_left = 2;
                }
                break;
            }
            case State::ChunkEnd: {
                auto const skip = std::min<std::size_t>(m_end_left, bytes.size());
                bytes.remove_prefix(skip);
                m_end_left -= skip;
                if (m_end_left == 0)
                    m_state = State::ChunkSize;
                break;
            }
            }
        }
        return {};
    }

    std::string_view m_current_host;
    BodyFn const& m_receive;
    State m_state = State::Head;
    std::string m_head;
    std::string m_line;
    std::uint64_t m_chunk_left = 0;
    std::size_t m_end_left = 0;
    std::optional<std::string> m_redirect;
};

} // namespace

FetchSettings default_fetch_settings()
{
    FetchSettings settings;
#ifdef VONE_UPDATER_TEST_HOST
    // Only a test build reads the port from the environment.
    if (char const* value = std::getenv("VONE_TEST_HTTPS_PORT"); value && *value) {
        std::string_view const text(value);
        unsigned port = 0;
        auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
        // Text that is not wholly a number from 1 to 65535 leaves the default untouched.
        if (ec == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535)
            settings.default_port = static_cast<std::uint16_t>(port);
    }
#endif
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
    // An address with no slash after the host asks for "/".
    target.path = slash == std::string_view::npos ? "/" : std::string(address.substr(slash));
    auto const colon = authority.find(':');
    target.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
        auto port_text = authority.substr(colon + 1);
        // Only the text up to any second colon is the port, so "h:8443:x" gives 8443. An
        // unreadable port falls back to the default rather than failing.
        port_text = port_text.substr(0, port_text.find(':'));
        target.port = read_port(port_text);
    }
    // The host is checked only after any port has been split off.
    if (!is_allowed_host(target.host))
        return text_error(texts::HOST_NOT_ALLOWED);
    return target;
}

Result<FetchStep> read_fetch_response(std::string_view response, std::string_view current_host)
{
    auto const head_end = response.find("\r\n\r\n");
    // Without the blank line that ends the head, the response holds neither a status nor a body.
    if (response.size() < 4 || head_end == std::string_view::npos)
        return text_error(texts::INVALID_RESPONSE);
    auto const step = VONE_TRY(read_head(response.substr(0, head_end), current_host));
    if (step.redirect)
        return FetchStep { step.redirect, {} };
    std::string_view const body = response.substr(head_end + 4);
    if (step.chunked)
        return FetchStep { std::nullopt, core::decode_http_chunks(body) };
    return FetchStep { std::nullopt, std::string(body) };
}

Result<std::string> https_get_following(std::string_view address, std::uint8_t redirect_limit,
    FetchSettings const& settings)
{
    // One deadline covers the whole chain, so redirects cannot stretch the time allowed.
    auto const deadline = Clock::now() + settings.deadline;
    std::string current(address);
    unsigned followed = 0;
    for (;;) {
        auto const target = VONE_TRY(parse_fetch_address(current));
        auto const response = VONE_TRY(fetch_once(target, settings, deadline));
        auto step = VONE_TRY(read_fetch_response(response, target.host));
        if (!step.redirect)
            return std::move(step.body);
        // With redirect_limit 3, followed reaches 1, 2 and 3 on the first three redirects, and a
        // fourth fails here.
        if (followed == redirect_limit)
            return text_error(texts::TOO_MANY_REDIRECTS);
        ++followed;
        current = std::move(*step.redirect);
    }
}

Result<void> https_get_streamed(std::string_view address, std::uint8_t redirect_limit, FetchSettings const& settings,
    BodyFn const& receive)
{
    auto const deadline = Clock::now() + settings.deadline;
    std::string current(address);
    unsigned followed = 0;
    for (;;) {
        auto const target = VONE_TRY(parse_fetch_address(current));
        if (!core::is_request_safe(target.host) || !core::is_request_safe(target.path))
            return text_error(texts::INVALID_TARGET);
        // Each response gets a fresh parser, so the state left by a redirect's response never
        // carries over.
        StreamedResponse response(target.host, receive);
        VONE_TRY_VOID(core::tls_exchange_streamed(connect_host(target.host), request_for(target),
            exchange_settings(target, settings, deadline), [&](std::string_view bytes) { return response.feed(bytes); }));
        // A stream that closed mid-head fails here; a redirect loops again with its address
        // re-parsed.
        auto redirect = VONE_TRY(response.finish());
        if (!redirect)
            return {};
        if (followed == redirect_limit)
            return text_error(texts::TOO_MANY_REDIRECTS);
        ++followed;
        current = std::move(*redirect);
    }
}

} // namespace vone::updater
