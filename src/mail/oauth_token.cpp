/*
 * Exchanges an authorization code for an access token. token_request_body builds the form body.
 * post_token_request sends it over a certificate-checked TLS connection and reads back the raw
 * HTTP answer. access_token_from_answer takes the token, or the provider's error description, out
 * of the JSON in that text. The answer is never parsed as HTTP; the JSON is found by its outermost
 * braces.
 */
#include "oauth_token.h"

#include "core/fill.h"
#include "core/json_decode.h"
#include "core/text_encoding.h"
#include "mail_stream.h"
#include "texts.h"

namespace vone::mail {

namespace {

// Used for all three of the stream's time-outs, so each network step of the exchange waits at most
// 15 seconds.
constexpr std::chrono::seconds TOKEN_TIMEOUT { 15 };

} // namespace

std::string token_request_body(TokenRequest const& request)
{
    std::string body = "code=" + request.code + "&client_id=" + request.client_id + "&redirect_uri="
        + request.redirect_uri + "&grant_type=authorization_code&code_verifier=" + request.code_verifier;
    // A client without a secret sends none: the trimmed secret is appended only when it is not
    // empty.
    if (!request.client_secret.empty())
        body += "&client_secret=" + request.client_secret;
    return body;
}

Result<std::string> post_token_request(OAuthEndpoints const& endpoints, std::string const& body)
{
    MailStreamTimeouts const timeouts { TOKEN_TIMEOUT, TOKEN_TIMEOUT, TOKEN_TIMEOUT };
    auto stream = MailStream::connect(endpoints.token_host, endpoints.token_port, timeouts);
    if (!stream)
        return Error { vone::fill(texts::OAUTH_CONNECT_FAILED, stream.error().text), stream.error().os_error };
    // The token travels back over this connection: its certificate is always checked.
    auto tls = VONE_TRY(stream.value().prepare_verified_tls(endpoints.token_host));
    // The handshake must finish before the request is written, since the body carries the code and
    // the verifier.
    VONE_TRY_VOID(stream.value().handshake(std::move(tls)));
    // Connection: close asks the server to end the connection after answering, and that end of
    // stream is what stops the read loop below.
    VONE_TRY_VOID(stream.value().write_all("POST " + endpoints.token_path + " HTTP/1.1\r\nHost: " + endpoints.token_host
        + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body));
    std::string answer;
    char buffer[16 * 1024];
    while (answer.size() < MAX_TOKEN_ANSWER_BYTES) {
        // Each read is capped so the answer never grows past MAX_TOKEN_ANSWER_BYTES; a longer
        // answer is cut at that size.
        auto const count = stream.value().read_some(buffer, std::min(sizeof buffer, MAX_TOKEN_ANSWER_BYTES - answer.size()));
        // A read error, the time-out included, ends the answer: what came is used.
        if (!count || count.value() == 0)
            break;
        answer.append(buffer, count.value());
    }
    // Converted to lossy UTF-8 so that the JSON parser always receives valid text.
    return core::to_lossy_utf8(answer);
}

Result<std::string> access_token_from_answer(std::string_view answer)
{
    // Skips the status line and headers by starting at the first '{' and ending at the last '}'.
    auto const open = answer.find('{');
    if (open == std::string_view::npos)
        return Error { std::string(texts::OAUTH_ANSWER_INVALID) };
    auto const close = answer.rfind('}');
    // A '}' that comes before the first '{' is treated like no '}' at all: the answer counts as
    // cut short.
    if (close == std::string_view::npos || close < open)
        return Error { std::string(texts::OAUTH_ANSWER_INCOMPLETE) };
    core::Json json;
    try {
        // Parse errors are caught here and turned into the user-facing text, carrying the parser's
        // message.
        json = core::Json::parse(answer.substr(open, close - open + 1));
    } catch (core::Json::exception const& error) {
        return Error { vone::fill(texts::OAUTH_ANSWER_UNREADABLE, error.what()) };
    }
    if (json.is_object()) {
        auto const token = json.find("access_token");
        // An access_token that is an empty string counts as no token.
        if (token != json.end() && token->is_string() && !token->get<std::string>().empty())
            return token->get<std::string>();
        auto const description = json.find("error_description");
        if (description != json.end() && description->is_string())
            return Error { vone::fill(texts::OAUTH_EXCHANGE_REFUSED, description->get<std::string>()) };
    }
    // Anything else, whether not an object or an object with neither field usable, gets the
    // generic empty-token text.
    return Error { vone::fill(texts::OAUTH_EXCHANGE_REFUSED, texts::OAUTH_EMPTY_TOKEN) };
}

} // namespace vone::mail
