/*
 * Opens and drives an IMAP session. imap_connect connects the MailStream, upgrades it to TLS at
 * once when secure, reads the greeting, negotiates STARTTLS on a plain connection, then logs in
 * with LOGIN or XOAUTH2. ImapSessionAccess builds sessions and reaches their stream, reader and
 * host for this file's functions. Each command takes a fresh tag from the session's counter and
 * reads its reply through the reader bound to the same stream. The capabilities that advertises
 * consults are collected only from the login replies. The remaining functions quote values, reject
 * line breaks and turn server refusals into messages for the user.
 */
#include "imap_session.h"

#include "ascii_text.h"
#include "texts.h"
#include "white_space.h"

#include "core/base64.h"
#include "core/fill.h"
#include "core/text_encoding.h"

#include <algorithm>

namespace vone::mail {

namespace {

// The capability words of "[CAPABILITY …]" in a status line and of untagged CAPABILITY items.
void collect_capabilities(ImapReply const& reply, std::set<std::string, std::less<>>& into)
{
    // Words are split at single spaces; runs of spaces give empty words, which are skipped.
    auto add_words = [&](std::string_view words) {
        std::size_t at = 0;
        while (at < words.size()) {
            auto const end = std::min(words.find(' ', at), words.size());
            if (end > at)
                into.insert(std::string(words.substr(at, end - at)));
            at = end + 1;
        }
    };
    // Words are stored upper-cased and advertises compares exactly, so callers must ask in upper
    // case ("UIDPLUS", "MOVE").
    auto const status = ascii_upper(reply.status_line);
    if (auto const start = status.find("[CAPABILITY "); start != std::string::npos) {
        auto const end = status.find(']', start);
        // 12 is the length of "[CAPABILITY "; without a closing "]" the rest of the line is taken.
        auto const from = start + 12;
        add_words(std::string_view(status).substr(from, (end == std::string::npos ? status.size() : end) - from));
    }
    for (auto const& item : reply.items) {
        auto const text = ascii_upper(item.text);
        // 13 is the length of "* CAPABILITY ".
        if (text.starts_with("* CAPABILITY "))
            add_words(std::string_view(text).substr(13));
    }
}

Error error_text(std::string text) { return Error { std::move(text) }; }

} // namespace

// The functions of this file that build and drive a session.
struct ImapSessionAccess {
    static ImapSession make(std::unique_ptr<MailStream> stream, std::string host)
    {
        return ImapSession(std::move(stream), std::move(host));
    }
    static MailStream& stream(ImapSession& session) { return *session.m_stream; }
    static ImapReader& reader(ImapSession& session) { return session.m_reader; }
    static std::string const& host(ImapSession const& session) { return session.m_host; }
    static void add_capabilities(ImapSession& session, ImapReply const& reply)
    {
        collect_capabilities(reply, session.m_capabilities);
    }

    // Sends one tagged command and reads its reply; continuation requests are answered with an
    // empty line only when answer_continuations is set.
    static Result<ImapReply> command(ImapSession& session, std::string_view command, bool answer_continuations)
    {
        // Pre-increment makes the first tag "A0001".
        auto const tag = imap_tag(++session.m_tag_counter);
        std::string line;
        line.reserve(tag.size() + command.size() + 3);
        line.append(tag).append(" ").append(command).append("\r\n");
        VONE_TRY_VOID(session.m_stream->write_all(line));
        // The lambda keeps a plain pointer; the stream is owned by the session and outlives this
        // call.
        MailStream* stream = session.m_stream.get();
        std::function<Result<void>()> answer;
        if (answer_continuations)
            answer = [stream] { return stream->write_all("\r\n"); };
        return read_imap_reply(session.m_reader, tag, answer);
    }
};

// The reader's source captures m_stream.get(), which is set only if m_stream is declared before
// m_reader. The stream lives on the heap, so the pointer stays valid when the session is moved, as
// the returns and imap_logout do.
ImapSession::ImapSession(std::unique_ptr<MailStream> stream, std::string host)
    : m_stream(std::move(stream))
    , m_reader([stream = m_stream.get()](char* buffer, std::size_t size) { return stream->read_some(buffer, size); })
    , m_host(std::move(host))
{
}

bool ImapSession::advertises(std::string_view capability) const { return m_capabilities.contains(capability); }

void ImapSession::set_receive_timeout(std::chrono::seconds timeout) { m_stream->set_receive_timeout(timeout); }

namespace {

// Upgrades the session's stream to TLS; the errors are worded by the caller, apart from a context
// that cannot be set up, whose text stands alone.
struct TlsUpgradeError {
    Error error;
    // False when the TLS context could not be prepared; that error is returned as it stands.
    bool during_handshake = false;
};

std::optional<TlsUpgradeError> upgrade_to_tls(MailStream& stream, std::string const& host)
{
    auto tls = stream.prepare_tls(host);
    if (!tls)
        return TlsUpgradeError { std::move(tls).error(), false };
    if (auto done = stream.handshake(std::move(tls).value()); !done)
        return TlsUpgradeError { std::move(done).error(), true };
    return std::nullopt;
}

// Negotiates STARTTLS on a plain session. A loopback server that does not offer it, or refuses it,
// keeps the plain connection; any other host must be upgraded before the password is sent, since
// whoever removes one word from the greeting would otherwise read the password.
Result<void> negotiate_starttls(ImapSession& session, std::string const& greeting_upper, bool loopback)
{
    auto const& host = ImapSessionAccess::host(session);
    // The greeting is searched first; a failing CAPABILITY command counts as "not offered".
    bool offered = contains(greeting_upper, "STARTTLS");
    if (!offered) {
        if (auto capabilities = imap_command_collect(session, "CAPABILITY")) {
            offered = std::any_of(capabilities->begin(), capabilities->end(),
                [](std::string const& text) { return contains(ascii_upper(text), "STARTTLS"); });
        }
    }
    if (!offered) {
        if (loopback)
            return {};
        return error_text(vone::fill(texts::STARTTLS_MISSING, host));
    }
    if (auto accepted = imap_command_collect(session, "STARTTLS"); !accepted) {
        if (loopback)
            return {};
        return error_text(vone::fill(texts::STARTTLS_FAILED, host, accepted.error().text));
    }
    // Bytes read before the handshake belong to the plain stream; left in the buffer, they would
    // be taken as part of the encrypted replies.
    ImapSessionAccess::reader(session).discard_buffer();
    if (auto failed = upgrade_to_tls(ImapSessionAccess::stream(session), host)) {
        if (!failed->during_handshake)
            return std::move(failed->error);
        return error_text(vone::fill(texts::STARTTLS_FAILED, host, failed->error.text));
    }
    return {};
}

Result<void> authenticate(ImapSession& session, ImapConnectSettings const& settings)
{
    auto const& host = settings.host;
    // Any other auth_type value, including an empty one, takes the LOGIN path.
    if (settings.auth_type == "oauth2") {
        auto const token = trim_white_space(settings.password);
        // The XOAUTH2 initial response: user, auth and the token separated by 0x01 and ended by
        // two, then sent in base64 on the command line.
        std::string initial = "user=" + settings.user + "\x01" + "auth=Bearer " + token + "\x01\x01";
        // A server that refuses the token sends its details as a continuation request and waits for
        // an answer; the empty line ends the exchange at once instead of after the time-out.
        auto reply = ImapSessionAccess::command(session, "AUTHENTICATE XOAUTH2 " + core::base64_encode(initial), true);
        if (!reply)
            return error_text(xoauth2_error_message(host, reply.error().text));
        ImapSessionAccess::add_capabilities(session, *reply);
        return {};
    }
    if (has_line_break(settings.user) || has_line_break(settings.password))
        return error_text(imap_login_error_message(host, texts::CONTROL_CHARACTER_IN_LOGIN));
    // imap_escape handles only backslash and quote, so the line-break test above must run first.
    auto reply = imap_command(session,
        "LOGIN \"" + imap_escape(settings.user) + "\" \"" + imap_escape(settings.password) + "\"");
    if (!reply)
        return error_text(imap_login_error_message(host, reply.error().text));
    ImapSessionAccess::add_capabilities(session, *reply);
    return {};
}

} // namespace

Result<ImapSession> imap_connect(ImapConnectSettings const& settings)
{
    auto const& host = settings.host;
    auto connected = MailStream::connect(host, settings.port, settings.timeouts);
    if (!connected)
        return error_text(vone::fill(texts::CONNECT_FAILED, host, settings.port, connected.error().text));
    auto stream = std::make_unique<MailStream>(std::move(connected).value());
    // Decided once, before any exchange; it lets negotiate_starttls keep a plain connection to
    // this machine.
    bool const loopback = is_loopback_host(host);

    // Implicit TLS: the handshake precedes the greeting, so the greeting is already read over TLS.
    if (settings.secure) {
        if (auto failed = upgrade_to_tls(*stream, host)) {
            if (!failed->during_handshake)
                return std::move(failed->error);
            return error_text(vone::fill(texts::TLS_FAILED, host, failed->error.text));
        }
    }

    auto session = ImapSessionAccess::make(std::move(stream), host);
    auto greeting = VONE_TRY(ImapSessionAccess::reader(session).read_line());
    if (!greeting)
        return error_text(std::string(texts::CLOSED_AT_ONCE));
    auto const greeting_text = core::to_lossy_utf8(*greeting);
    auto const greeting_upper = ascii_upper(greeting_text);
    // A server refusing the connection says so in its greeting instead of "* OK".
    if (greeting_upper.starts_with("* BYE"))
        return error_text(vone::fill(texts::CONNECTION_REFUSED_BY, host, trim_white_space(greeting_text)));

    // Must run before authenticate, so credentials never cross an unencrypted link to a
    // non-loopback host.
    if (!settings.secure)
        VONE_TRY_VOID(negotiate_starttls(session, greeting_upper, loopback));
    VONE_TRY_VOID(authenticate(session, settings));
    return session;
}

Result<ImapSession> imap_connect(std::string const& host, std::uint16_t port, bool secure, std::string const& user,
    std::string const& password, std::string const& auth_type)
{
    // The fields after auth_type, timeouts among them, keep their defaults.
    return imap_connect(ImapConnectSettings { host, port, secure, user, password, auth_type });
}

Result<ImapReply> imap_command(ImapSession& session, std::string_view command)
{
    return ImapSessionAccess::command(session, command, false);
}

// Only each item's text is kept; literal bytes are dropped.
Result<std::vector<std::string>> imap_command_collect(ImapSession& session, std::string_view command)
{
    auto reply = VONE_TRY(imap_command(session, command));
    std::vector<std::string> texts;
    texts.reserve(reply.items.size());
    for (auto& item : reply.items)
        texts.push_back(std::move(item.text));
    return texts;
}

// The session is taken by value, so it and its stream end with this call whatever LOGOUT returns.
void imap_logout(ImapSession session) { (void)imap_command(session, "LOGOUT"); }

std::string imap_escape(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

bool has_line_break(std::string_view value)
{
    // The explicit length 3 keeps the NUL in the set.
    return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string imap_login_error_message(std::string_view host, std::string_view error)
{
    auto const lower = ascii_lower(error);
    static constexpr std::string_view REFUSALS[] = { "authenticationfailed", "invalid credentials", "login failed",
        "authentication failed", "bad username", "incorrect", " no " };
    // The error is usually the tagged line. "A0002 NO [AUTHENTICATIONFAILED] Invalid credentials"
    // lowers to text containing " no " and "authenticationfailed", so it is a refusal, worded for
    // Gmail when the host contains "gmail".
    bool const refused = lower.starts_with("no ")
        || std::any_of(std::begin(REFUSALS), std::end(REFUSALS), [&](auto word) { return contains(lower, word); });
    if (refused) {
        if (contains(host, "gmail"))
            return std::string(texts::GMAIL_PASSWORD_REFUSED);
        return vone::fill(texts::CREDENTIALS_REFUSED, host);
    }
    auto const trimmed = trim_white_space(error);
    // Reached only when no refusal word matched; these words signal a server that wants encryption
    // before login.
    if (contains(lower, "privacyrequired") || contains(lower, "cleartext") || contains(lower, "tls"))
        return vone::fill(texts::ENCRYPTION_REQUIRED, host, trimmed);
    return vone::fill(texts::AUTHENTICATION_FAILED, host, trimmed);
}

std::string xoauth2_error_message(std::string_view host, std::string_view error)
{
    return vone::fill(texts::OAUTH2_REFUSED, host, error);
}

} // namespace vone::mail
