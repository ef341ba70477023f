/*
 * Speaks SMTP as a client, both to send mail and to test accounts. smtp_transport fixes the
 * settings once (TLS mode, credentials, choice of mechanism) after checking that the TLS library
 * accepts them. smtp_send and smtp_test_connection each run a fresh SmtpSession: open, then submit
 * or NOOP, then QUIT. The session reads replies through its own line buffer, records the EHLO
 * extensions and AUTH mechanisms, and after STARTTLS clears the buffer and repeats EHLO. Each
 * failure becomes an Error whose text is a kind, optionally followed by the server's or the
 * system's cause.
 */
#include "smtp_client.h"

#include "ascii_text.h"
#include "white_space.h"

#include "core/base64.h"
#include "core/fill.h"
#include "core/text_encoding.h"
#include "core/tls_client.h"

#include <algorithm>
#include <memory>
#include <openssl/ssl.h>
#include <set>
#include <unistd.h>
#include <vector>

namespace vone::mail {

namespace {

// A reply longer than this is not an SMTP reply; reading stops instead of filling memory.
constexpr std::size_t MAX_REPLY_BYTES = 64 * 1024;

// Joins kind and cause as "kind: cause", or gives the kind alone when the cause is empty.
Error client_error(std::string_view kind, std::string_view cause)
{
    std::string text(kind);
    if (!cause.empty())
        text.append(": ").append(cause);
    return Error { std::move(text) };
}

// One SMTP reply, which may span several lines that share a single code.
struct SmtpReply {
    int code = 0;
    std::vector<std::string> lines; // without the code and its separator

    // Joins the lines with single spaces, e.g. lines "mx ready" and "ESMTP" give "mx ready ESMTP".
    std::string text() const
    {
        std::string out;
        for (auto const& line : lines) {
            if (!out.empty())
                out += ' ';
            out += line;
        }
        return out;
    }
    bool positive() const { return code >= 200 && code < 400; }
};

// The error of a reply that does not carry the expected code.
Error reply_error(SmtpReply const& reply)
{
    // 4xx replies are worded as transient and 5xx replies as permanent, each with the code filled
    // in. Any other code, such as an unexpected 2xx or 3xx, gets the generic response wording.
    if (reply.code >= 400 && reply.code < 500)
        return client_error(vone::fill(SMTP_TRANSIENT, reply.code), reply.text());
    if (reply.code >= 500 && reply.code < 600)
        return client_error(vone::fill(SMTP_PERMANENT, reply.code), reply.text());
    return client_error(SMTP_RESPONSE, reply.text());
}

// The EHLO argument: the host name when it is made only of ASCII letters, digits, '-' and '.';
// otherwise "localhost". The fallback also applies when gethostname fails or returns nothing.
std::string ehlo_name()
{
    char name[256] {};
    // Passing size minus one into the zeroed array keeps a terminating NUL even when the name is
    // cut.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    for (char const* c = name; *c; ++c) {
        bool const allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
            || *c == '-' || *c == '.';
        if (!allowed)
            return "localhost";
    }
    return name;
}

// The state of one connection. It holds a reference to the transport, which must outlive it. The
// stream is created only by open, so submit, noop and quit must come after an open that succeeded.
class SmtpSession {
public:
    explicit SmtpSession(SmtpTransport const& transport)
        : m_transport(transport)
    {
    }

    Result<void> open()
    {
        auto connected = MailStream::connect(m_transport.host, m_transport.port, m_transport.timeouts);
        if (!connected)
            return client_error(SMTP_CONNECTION, connected.error().text);
        m_stream = std::make_unique<MailStream>(std::move(connected).value());
        // With implicit TLS, encryption starts before the greeting is read; the other modes read
        // the greeting in clear.
        if (m_transport.security == SmtpSecurity::ImplicitTls)
            VONE_TRY_VOID(start_tls());
        // A greeting with any code but 220 ends the session.
        VONE_TRY_VOID(expect(VONE_TRY(read_reply()), 220));
        VONE_TRY_VOID(ehlo());
        if (m_transport.security != SmtpSecurity::ImplicitTls) {
            // STARTTLS is used whenever the server offers it, even in the if-offered mode; only
            // the required mode fails without it.
            bool const offered = m_extensions.contains("STARTTLS");
            if (offered) {
                VONE_TRY_VOID(command_expect("STARTTLS", 220));
                // Whatever the server sent after its answer was sent before the encryption; it
                // must not be read as if it came over the secured connection.
                m_buffer.clear();
                VONE_TRY_VOID(start_tls());
                // EHLO is repeated because what the server advertised in clear is thrown away;
                // ehlo clears both sets before filling them again.
                VONE_TRY_VOID(ehlo());
            } else if (m_transport.security == SmtpSecurity::StartTlsRequired) {
                return client_error(SMTP_CLIENT, "the server does not offer STARTTLS");
            }
        }
        return authenticate();
    }

    Result<void> submit(Envelope const& envelope, std::string_view bytes)
    {
        VONE_TRY_VOID(command_expect("MAIL FROM:<" + envelope.sender + ">", 250));
        // Every recipient must be accepted with 250 or 251. The first refusal ends the submission
        // before DATA.
        for (auto const& recipient : envelope.recipients)
            VONE_TRY_VOID(command_expect("RCPT TO:<" + recipient + ">", 250, 251));
        VONE_TRY_VOID(command_expect("DATA", 354));
        // The payload carries its own end-of-data line, so the next reply is the server's verdict
        // on the whole message.
        VONE_TRY_VOID(write(smtp_data_payload(bytes)));
        return expect(VONE_TRY(read_reply()), 250);
    }

    // The replies and errors of NOOP and QUIT are ignored; the outcome is already settled by then.
    void noop() { (void)command("NOOP"); }

    void quit() { (void)command("QUIT"); }

private:
    Result<void> start_tls()
    {
        auto tls = m_stream->prepare_tls(m_transport.host);
        if (!tls)
            return client_error(SMTP_TLS, tls.error().text);
        if (auto done = m_stream->handshake(std::move(tls).value()); !done)
            return client_error(SMTP_TLS, done.error().text);
        return {};
    }

    Result<void> write(std::string_view bytes)
    {
        if (auto written = m_stream->write_all(bytes); !written)
            return client_error(SMTP_NETWORK, written.error().text);
        return {};
    }

    Result<std::string> read_line()
    {
        // scanned remembers where the last search stopped, so bytes already checked for '\n' are
        // not searched again.
        std::size_t scanned = 0;
        while (true) {
            if (auto end = m_buffer.find('\n', scanned); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                // Bare LF line endings are accepted as well as CRLF.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            scanned = m_buffer.size();
            // Checked before each read, so the buffer ends at most one chunk past MAX_REPLY_BYTES.
            if (m_buffer.size() > MAX_REPLY_BYTES)
                return client_error(SMTP_RESPONSE, "reply too long");
            char chunk[4096];
            auto count = m_stream->read_some(chunk, sizeof chunk);
            if (!count)
                return client_error(SMTP_NETWORK, count.error().text);
            // A clean close mid-reply is an error, since no complete line can still arrive.
            if (*count == 0)
                return client_error(SMTP_NETWORK, "connection closed by the server");
            m_buffer.append(chunk, *count);
        }
    }

    Result<SmtpReply> read_reply()
    {
        SmtpReply reply;
        std::size_t total = 0;
        while (true) {
            auto line = core::to_lossy_utf8(VONE_TRY(read_line()));
            total += line.size();
            if (total > MAX_REPLY_BYTES)
                return client_error(SMTP_RESPONSE, "reply too long");
            // Each line must start with three digits. It then either ends there or goes on with '
            // ' (the last line) or '-' (more lines follow).
            bool const digits = line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) {
                return c >= '0' && c <= '9';
            });
            if (!digits || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
                return client_error(SMTP_RESPONSE, line);
            int const code = std::stoi(line.substr(0, 3));
            // Every line of one reply must carry the first line's code, e.g. "250-a" followed by
            // "251 b" is refused.
            if (reply.code != 0 && code != reply.code)
                return client_error(SMTP_RESPONSE, line);
            reply.code = code;
            // Stores the text after the separator; a line of just "250" stores an empty line.
            reply.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
            // A bare three-digit line also counts as the last line.
            if (line.size() <= 3 || line[3] == ' ')
                return reply;
        }
    }

    Result<SmtpReply> command(std::string const& line)
    {
        VONE_TRY_VOID(write(line + "\r\n"));
        return read_reply();
    }

    // other lets one command accept two codes, as RCPT TO does with 250 and 251; 0 means there is
    // no second code.
    static Result<void> expect(SmtpReply const& reply, int code, int other = 0)
    {
        if (reply.code == code || (other != 0 && reply.code == other))
            return {};
        return reply_error(reply);
    }

    Result<void> command_expect(std::string const& line, int code, int other = 0)
    {
        return expect(VONE_TRY(command(line)), code, other);
    }

    Result<void> ehlo()
    {
        auto reply = VONE_TRY(command("EHLO " + ehlo_name()));
        VONE_TRY_VOID(expect(reply, 250));
        m_extensions.clear();
        m_mechanisms.clear();
        // The first reply line is the server's greeting, so the scan starts at the second.
        // Keywords are upper-cased, e.g. "auth plain login" gives AUTH with mechanisms PLAIN and
        // LOGIN.
        for (std::size_t i = 1; i < reply.lines.size(); ++i) {
            auto const line = ascii_upper(reply.lines[i]);
            // The keyword ends at the first space or '=', so the "AUTH=LOGIN" form is read as AUTH
            // too.
            auto const words_at = line.find_first_of(" =");
            auto const keyword = line.substr(0, words_at);
            m_extensions.insert(keyword);
            if (keyword != "AUTH" || words_at == std::string::npos)
                continue;
            std::size_t at = words_at + 1;
            while (at < line.size()) {
                // Splits on single spaces; the empty pieces that repeated spaces would give are
                // skipped.
                auto const end = std::min(line.find(' ', at), line.size());
                if (end > at)
                    m_mechanisms.insert(line.substr(at, end - at));
                at = end + 1;
            }
        }
        return {};
    }

    Result<void> authenticate()
    {
        auto const& user = m_transport.user;
        auto const& password = m_transport.password;
        // An oauth2 account uses only XOAUTH2; it never falls back to PLAIN or LOGIN with the
        // token.
        if (m_transport.xoauth2) {
            if (!m_mechanisms.contains("XOAUTH2"))
                return client_error(SMTP_CLIENT, "no compatible authentication mechanism was found");
            // The literal is split after \x01 because a following 'a' would otherwise be read as
            // part of the hex escape.
            auto const initial = "user=" + user + "\x01" + "auth=Bearer " + password + "\x01\x01";
            auto reply = VONE_TRY(command("AUTH XOAUTH2 " + core::base64_encode(initial)));
            if (reply.code == 334) {
                // A refused token gets its details as a challenge, and the server waits for an
                // answer; the empty line ends the exchange at once instead of after the time-out.
                reply = VONE_TRY(command(""));
            }
            return expect(reply, 235);
        }
        // PLAIN is preferred when both PLAIN and LOGIN are offered. Its message is NUL, user, NUL,
        // password, all base64-encoded.
        if (m_mechanisms.contains("PLAIN")) {
            std::string initial;
            initial.append(1, '\0').append(user).append(1, '\0').append(password);
            return command_expect("AUTH PLAIN " + core::base64_encode(initial), 235);
        }
        if (m_mechanisms.contains("LOGIN")) {
            // LOGIN sends the user and then the password, each base64-encoded, each after a 334
            // prompt.
            VONE_TRY_VOID(command_expect("AUTH LOGIN", 334));
            VONE_TRY_VOID(command_expect(core::base64_encode(user), 334));
            return command_expect(core::base64_encode(password), 235);
        }
        return client_error(SMTP_CLIENT, "no compatible authentication mechanism was found");
    }

    SmtpTransport const& m_transport;
    std::unique_ptr<MailStream> m_stream;
    // Bytes read past the last line taken, kept for the next read_line; STARTTLS empties it.
    std::string m_buffer;
    // std::less<> allows lookups with string literals without building a std::string.
    std::set<std::string, std::less<>> m_extensions;
    std::set<std::string, std::less<>> m_mechanisms;
};

} // namespace

Result<SmtpTransport> smtp_transport(std::string const& host, std::uint16_t port, bool secure, std::string const& user,
    std::string const& password, std::string const& auth_type)
{
    // A loopback host has the TLS settings tried with AcceptAny instead of Verify and, without
    // secure, is not held to STARTTLS.
    bool const loopback = is_loopback_host(host);
    // The TLS settings are made once here so that a library that refuses them fails before any
    // connection is opened.
    auto const check = loopback ? core::PeerCheck::AcceptAny : core::PeerCheck::Verify;
    // The client created here is dropped at once; only its failure matters.
    if (auto tls = core::TlsClient::create(host, { TLS1_2_VERSION, check }); !tls)
        return client_error(SMTP_TLS, tls.error().text);
    SmtpTransport transport;
    transport.host = host;
    transport.port = port;
    // secure selects implicit TLS. Otherwise a remote host must get STARTTLS and a loopback host
    // uses it only if offered, e.g. a remote host with secure false gives StartTlsRequired.
    if (secure)
        transport.security = SmtpSecurity::ImplicitTls;
    else
        transport.security = loopback ? SmtpSecurity::StartTlsIfOffered : SmtpSecurity::StartTlsRequired;
    transport.user = user;
    // The password is trimmed of surrounding white space; the user name is kept as given.
    transport.password = trim_white_space(password);
    // Only the exact text "oauth2" selects XOAUTH2.
    transport.xoauth2 = auth_type == "oauth2";
    return transport;
}

Result<void> smtp_send(SmtpTransport const& transport, Envelope const& envelope, std::string_view bytes)
{
    SmtpSession session(transport);
    VONE_TRY_VOID(session.open());
    VONE_TRY_VOID(session.submit(envelope, bytes));
    // QUIT is sent only after a successful submission; an earlier error ends the session without
    // it.
    session.quit();
    return {};
}

Result<void> smtp_test_connection(SmtpTransport const& transport)
{
    SmtpSession session(transport);
    VONE_TRY_VOID(session.open());
    // The test passes once open has connected, secured and authenticated; NOOP's reply is not
    // checked.
    session.noop();
    session.quit();
    return {};
}

// Dot-stuffs the message and normalises line ends: a '.' at the start of a line is doubled, a bare
// LF becomes CRLF, and the closing "." line is appended. E.g. "a\n.b" gives "a\r\n..b\r\n.\r\n".
std::string smtp_data_payload(std::string_view bytes)
{
    std::string out;
    // Room for the closing line plus about one extra byte per 64 for added CRs and dots.
    out.reserve(bytes.size() + bytes.size() / 64 + 8);
    bool line_start = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char const c = bytes[i];
        if (line_start && c == '.')
            out += '.';
        if (c == '\n') {
            // A CR already before the LF is kept as it is, so CRLF input does not become CR CR LF.
            if (out.empty() || out.back() != '\r')
                out += '\r';
            out += '\n';
            line_start = true;
            continue;
        }
        out += c;
        line_start = false;
    }
    // A message that does not end in a newline gets a CRLF, so the closing "." stands on its own
    // line.
    if (!line_start)
        out += "\r\n";
    out += ".\r\n";
    return out;
}

} // namespace vone::mail
