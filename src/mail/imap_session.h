// One short-lived IMAP session: connect, secure, authenticate, tagged commands one at a time, and
// LOGOUT. Sessions are never shared or kept between commands of the pages.
#pragma once

#include "imap_reply.h"
#include "mail_stream.h"

#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

class ImapSession {
public:
    ImapSession(ImapSession&&) noexcept = default;
    ImapSession& operator=(ImapSession&&) noexcept = default;
    ImapSession(ImapSession const&) = delete;
    ImapSession& operator=(ImapSession const&) = delete;
    ~ImapSession() = default; // closes at once: no LOGOUT, no TLS close alert

    // Whether the server named this capability (upper-case, "UIDPLUS") in its reply to the login.
    bool advertises(std::string_view capability) const;

    // The receive time-out of the socket (under TLS as well); a failure to set it is ignored.
    void set_receive_timeout(std::chrono::seconds timeout);

    bool is_tls() const { return m_stream->is_tls(); }

private:
    friend struct ImapSessionAccess;
    ImapSession(std::unique_ptr<MailStream> stream, std::string host);

    // On the heap so that the reader's source keeps pointing at it when the session moves.
    std::unique_ptr<MailStream> m_stream;
    ImapReader m_reader;
    std::uint32_t m_tag_counter = 0;
    std::string m_host;
    std::set<std::string, std::less<>> m_capabilities;
};

struct ImapConnectSettings {
    std::string host;
    std::uint16_t port = 0;
    bool secure = false; // TLS from the first byte; else STARTTLS
    std::string user;
    std::string password;
    std::string auth_type; // "oauth2" (exactly) for XOAUTH2, anything else for LOGIN
    MailStreamTimeouts timeouts = {};
};

// Opens, secures, checks the greeting and authenticates. On error the connection is closed and
// the error is the French text the page shows.
Result<ImapSession> imap_connect(ImapConnectSettings const& settings);
Result<ImapSession> imap_connect(std::string const& host, std::uint16_t port, bool secure, std::string const& user,
    std::string const& password, std::string const& auth_type);

// Sends "{tag} {command}\r\n" and reads its whole reply. An error leaves the session open.
Result<ImapReply> imap_command(ImapSession& session, std::string_view command);
// imap_command keeping only the text of each item.
Result<std::vector<std::string>> imap_command_collect(ImapSession& session, std::string_view command);
// Sends LOGOUT, waits for its reply (whatever it is) and closes.
void imap_logout(ImapSession session);

// Backslash doubled, then double quote preceded by a backslash; for values put between quotes.
std::string imap_escape(std::string_view value);
// True when value holds CR, LF or NUL, which no quoted value may carry: a line break would start
// another command.
bool has_line_break(std::string_view value);

// The texts of a refused authentication.
std::string imap_login_error_message(std::string_view host, std::string_view error);
std::string xoauth2_error_message(std::string_view host, std::string_view error);

} // namespace vone::mail
