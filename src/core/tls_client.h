// The program's one TLS client: a checked (or, for loopback peers, unchecked) TLS connection over a
// socket that the caller connected and owns. Every client that speaks TLS goes through it.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vone::core {

inline constexpr std::string_view HANDSHAKE_INTERRUPTED = "the handshake process was interrupted";

enum class PeerCheck {
    // The certificate chain against the system's trust store (which SSL_CERT_FILE and
    // SSL_CERT_DIR may replace) and the host name, or an IP address against the IP names.
    Verify,
    // Any certificate under any name; only for peers on this machine.
    AcceptAny,
};

struct TlsClientSettings {
    // The oldest TLS version accepted, as OpenSSL numbers them (TLS1_2_VERSION, for one); 0 keeps
    // the library's default.
    int min_tls_version = 0;
    PeerCheck peer_check = PeerCheck::Verify;
};

// Called before each step of the handshake and of every read or write, typically to arm the socket's
// time-outs; an error it returns ends the operation with that error.
using BeforeEachStep = std::function<std::optional<Error>()>;

class TlsClient {
public:
    // Makes the context and the connection object for host (server name and, when checked, the
    // name expected in the certificate). Errors: the TLS library's text.
    static Result<TlsClient> create(std::string const& host, TlsClientSettings const& settings);

    TlsClient(TlsClient&&) noexcept;
    TlsClient& operator=(TlsClient&&) noexcept;
    ~TlsClient(); // frees the connection without a close alert; the socket stays the caller's

    // Runs the handshake over the connected socket fd, which must outlive this object. Errors: the
    // TLS library's text, followed by " (" + the verification result + ")" when the certificate
    // was refused; HANDSHAKE_INTERRUPTED when the socket's time-out ended a wait (os_error set);
    // the system's text for another failing system call.
    Result<void> handshake(int fd, BeforeEachStep const& before = {});

    // Reads what is available, at most size bytes; 0 at the end of the stream (a close without a
    // TLS alert included). Errors: the system's text (a time-out is EAGAIN), or the TLS library's.
    Result<std::size_t> read_some(char* buffer, std::size_t size, BeforeEachStep const& before = {});

    // Writes all of bytes. Errors as for read_some.
    Result<void> write_all(std::string_view bytes, BeforeEachStep const& before = {});

private:
    struct Impl;
    explicit TlsClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace vone::core
