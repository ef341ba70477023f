// The SMTP client: one submission session over a MailStream (greeting, EHLO, STARTTLS, AUTH,
// MAIL FROM, RCPT TO, DATA, QUIT), or a connection test without sending.
#pragma once

#include "mail_stream.h"
#include "message_builder.h"

#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::mail {

// The kinds that start every error text of the client, followed by ": " and the cause when there is
// one (the server's reply text without its code, the system's text or the TLS library's text).
inline constexpr std::string_view SMTP_TRANSIENT = "transient error ({})";
inline constexpr std::string_view SMTP_PERMANENT = "permanent error ({})";
inline constexpr std::string_view SMTP_RESPONSE = "response error";
inline constexpr std::string_view SMTP_CLIENT = "internal client error";
inline constexpr std::string_view SMTP_CONNECTION = "Connection error";
inline constexpr std::string_view SMTP_NETWORK = "network error";
inline constexpr std::string_view SMTP_TLS = "tls error";

enum class SmtpSecurity {
    ImplicitTls,       // TLS from the first byte
    StartTlsRequired,  // plain, then STARTTLS or nothing
    StartTlsIfOffered, // plain, STARTTLS when the server offers it (loopback servers only)
};

struct SmtpTransport {
    std::string host;
    std::uint16_t port = 0;
    SmtpSecurity security = SmtpSecurity::StartTlsRequired;
    std::string user;
    std::string password; // trimmed
    bool xoauth2 = false; // else PLAIN, or LOGIN when PLAIN is not offered
    MailStreamTimeouts timeouts { std::chrono::milliseconds(20'000), std::chrono::seconds(20), std::chrono::seconds(20) };
};

// The settings of one session with an account's outgoing server. Opens no connection. Errors: "tls
// error: " and the TLS library's text when the TLS settings cannot be made.
Result<SmtpTransport> smtp_transport(std::string const& host, std::uint16_t port, bool secure, std::string const& user,
    std::string const& password, std::string const& auth_type);

// One session that submits bytes (any line ends) with the envelope. Errors: the client's texts.
Result<void> smtp_send(SmtpTransport const& transport, Envelope const& envelope, std::string_view bytes);

// Connects, secures, reads the greeting, authenticates, sends NOOP (whatever its answer) and QUIT.
Result<void> smtp_test_connection(SmtpTransport const& transport);

// The DATA payload: every line end made CR LF, lines starting with "." doubled, and the final
// ".\r\n" line.
std::string smtp_data_payload(std::string_view bytes);

} // namespace vone::mail
