// The network stream of the mail protocols (IMAP, SMTP, the OAuth token exchange): one TCP
// connection, plain or upgraded to TLS, with time-outs on every read and write.
#pragma once

#include "core/result.h"
#include "core/tls_client.h"
#include "core/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::mail {

// True for exactly "127.0.0.1" and for "localhost" in any ASCII case: the only hosts whose
// certificate is not checked. Nothing is resolved.
bool is_loopback_host(std::string_view host);

struct MailStreamTimeouts {
    std::chrono::milliseconds connect { 20'000 };
    std::chrono::seconds receive { 25 };
    std::chrono::seconds send { 25 };
};

class MailStream {
public:
    // Resolves host and tries each address with a bounded connect, then sets the receive and send
    // time-outs. The error text is the reason alone (see core::tcp_connect); callers word it.
    static Result<MailStream> connect(std::string const& host, std::uint16_t port, MailStreamTimeouts const& timeouts = {});

    // Makes the TLS objects for host: TLS 1.2 or later, the certificate and name checked except for
    // a loopback host. Errors: the TLS library's text. Then handshake() runs the upgrade; from its
    // success on every read and write goes through TLS.
    Result<core::TlsClient> prepare_tls(std::string const& host) const;
    // The same with the certificate and name always checked, loopback or not.
    Result<core::TlsClient> prepare_verified_tls(std::string const& host) const;
    // Errors: the TLS library's text, or core::HANDSHAKE_INTERRUPTED.
    Result<void> handshake(core::TlsClient tls);

    bool is_tls() const { return m_tls.has_value(); }

    // At most size bytes; 0 at the end of the stream. Errors: the system's or TLS library's text.
    Result<std::size_t> read_some(char* buffer, std::size_t size);
    // Errors: the system's or TLS library's text, "failed to write whole buffer" for a write
    // that accepts nothing.
    Result<void> write_all(std::string_view bytes);

    // Changes the receive time-out of the socket (under TLS too); a failure is ignored.
    void set_receive_timeout(std::chrono::seconds timeout);

private:
    explicit MailStream(UniqueFd socket)
        : m_socket(std::move(socket))
    {
    }

    // Declared first so that it is closed last, after the TLS connection over it is freed.
    UniqueFd m_socket;
    std::optional<core::TlsClient> m_tls;
};

} // namespace vone::mail
