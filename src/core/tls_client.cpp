#include "core/tls_client.h"

#include "core/c_handle.h"
#include "core/sys.h"

#include <cerrno>
#include <csignal>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pthread.h>

namespace vone::core {

namespace {

using SslCtxPtr = CHandle<SSL_CTX, SSL_CTX_free>;
using SslPtr = CHandle<SSL, SSL_free>;

// OpenSSL's own words for a peer that closes without a TLS alert, used when it queued no error.
constexpr std::string_view UNEXPECTED_EOF = "unexpected eof while reading";

// Writing to a socket that the peer has already closed raises SIGPIPE, whose default action ends
// the whole program, and OpenSSL writes with write(2), which cannot be told MSG_NOSIGNAL. The
// signal is blocked on this thread for each TLS step; one raised meanwhile is taken off the
// thread's pending set before the old mask comes back, and the write reports EPIPE instead.
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        m_was_pending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    SigpipeBlock(SigpipeBlock const&) = delete;
    SigpipeBlock& operator=(SigpipeBlock const&) = delete;
    ~SigpipeBlock()
    {
        if (!m_was_pending) {
            sigset_t pending;
            sigemptyset(&pending);
            if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
                timespec const no_wait {};
                sigtimedwait(&m_pipe, nullptr, &no_wait);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_was_pending = false;
};

// The text of a TLS failure: the first error OpenSSL queued, with the reason of a failed
// certificate check after it; the system's text when OpenSSL only saw a failing system call.
std::string tls_error_text(SSL const* ssl, int saved_errno)
{
    std::string text;
    if (unsigned long const code = ERR_get_error(); code != 0) {
        if (char const* reason = ERR_reason_error_string(code))
            text = reason;
        else {
            char buffer[256];
            ERR_error_string_n(code, buffer, sizeof buffer);
            text = buffer;
        }
    } else if (saved_errno != 0) {
        text = sys::error_to_string(saved_errno);
    } else {
        text = UNEXPECTED_EOF;
    }
    ERR_clear_error();
    if (ssl) {
        if (long const verify = SSL_get_verify_result(ssl); verify != X509_V_OK) {
            text += " (";
            text += X509_verify_cert_error_string(verify);
            text += ")";
        }
    }
    return text;
}

bool is_retry(int error) { return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE; }

// The error of a read or write that failed with the given SSL_get_error value.
Error io_error(SSL const* ssl, int error, int saved_errno)
{
    if (is_retry(error)) {
        // A blocking socket only asks for a retry when its time-out expired.
        ERR_clear_error();
        return sys::os_error(saved_errno != 0 ? saved_errno : EAGAIN);
    }
    if (error == SSL_ERROR_SYSCALL && saved_errno != 0) {
        ERR_clear_error();
        return sys::os_error(saved_errno);
    }
    return Error { tls_error_text(ssl, 0), saved_errno };
}

} // namespace

struct TlsClient::Impl {
    // The connection references the context, so it is declared after it and freed first.
    SslCtxPtr context;
    SslPtr ssl;
};

TlsClient::TlsClient(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
TlsClient::TlsClient(TlsClient&&) noexcept = default;
TlsClient& TlsClient::operator=(TlsClient&&) noexcept = default;
TlsClient::~TlsClient() = default;

Result<TlsClient> TlsClient::create(std::string const& host, TlsClientSettings const& settings)
{
    auto impl = std::make_unique<Impl>();
    ERR_clear_error();
    impl->context.reset(SSL_CTX_new(TLS_client_method()));
    if (!impl->context)
        return Error { tls_error_text(nullptr, 0) };
    SSL_CTX* context = impl->context.get();
    if (SSL_CTX_set_default_verify_paths(context) != 1)
        return Error { tls_error_text(nullptr, 0) };
    if (settings.min_tls_version != 0 && SSL_CTX_set_min_proto_version(context, settings.min_tls_version) != 1)
        return Error { tls_error_text(nullptr, 0) };
    bool const verify = settings.peer_check == PeerCheck::Verify;
    SSL_CTX_set_verify(context, verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);

    impl->ssl.reset(SSL_new(context));
    if (!impl->ssl)
        return Error { tls_error_text(nullptr, 0) };
    SSL* ssl = impl->ssl.get();
    // An address literal is sent no server name (the protocol has no place for one) and is
    // checked against the certificate's IP names; SSL_set1_host does both tests.
    bool const is_address = [&] {
        ASN1_OCTET_STRING* address = a2i_IPADDRESS(host.c_str());
        ASN1_OCTET_STRING_free(address);
        return address != nullptr;
    }();
    if (!is_address && SSL_set_tlsext_host_name(ssl, host.c_str()) != 1)
        return Error { tls_error_text(nullptr, 0) };
    if (verify && SSL_set1_host(ssl, host.c_str()) != 1)
        return Error { tls_error_text(nullptr, 0) };
    return TlsClient(std::move(impl));
}

Result<void> TlsClient::handshake(int fd, BeforeEachStep const& before)
{
    SSL* ssl = m_impl->ssl.get();
    ERR_clear_error();
    if (SSL_set_fd(ssl, fd) != 1)
        return Error { tls_error_text(nullptr, 0) };
    SigpipeBlock const no_sigpipe;
    for (;;) {
        if (before)
            if (auto error = before())
                return *error;
        ERR_clear_error();
        errno = 0;
        int const rc = SSL_connect(ssl);
        if (rc == 1)
            break;
        int const saved_errno = errno;
        int const error = SSL_get_error(ssl, rc);
        if (is_retry(error)) {
            if (saved_errno == EINTR)
                continue;
            ERR_clear_error();
            return Error { std::string(HANDSHAKE_INTERRUPTED), saved_errno };
        }
        return Error { tls_error_text(ssl, error == SSL_ERROR_SYSCALL ? saved_errno : 0), saved_errno };
    }
    // Many servers close the connection without a TLS close alert; a reader then sees the end of
    // the stream, as on a plain connection, and decides itself whether that came too early.
    SSL_set_options(ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    return {};
}

Result<std::size_t> TlsClient::read_some(char* buffer, std::size_t size, BeforeEachStep const& before)
{
    SSL* ssl = m_impl->ssl.get();
    SigpipeBlock const no_sigpipe;
    for (;;) {
        if (before)
            if (auto error = before())
                return *error;
        ERR_clear_error();
        errno = 0;
        int const rc = SSL_read(ssl, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        if (rc > 0)
            return static_cast<std::size_t>(rc);
        int const saved_errno = errno;
        int const error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && saved_errno == 0))
            return std::size_t { 0 };
        if (is_retry(error) && saved_errno == EINTR)
            continue;
        return io_error(ssl, error, saved_errno);
    }
}

Result<void> TlsClient::write_all(std::string_view bytes, BeforeEachStep const& before)
{
    SSL* ssl = m_impl->ssl.get();
    SigpipeBlock const no_sigpipe;
    // Without SSL_MODE_ENABLE_PARTIAL_WRITE a successful SSL_write has written everything it was
    // given.
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (before)
            if (auto error = before())
                return *error;
        ERR_clear_error();
        errno = 0;
        auto const chunk = std::min<std::size_t>(bytes.size() - offset, 1 << 30);
        int const rc = SSL_write(ssl, bytes.data() + offset, static_cast<int>(chunk));
        if (rc > 0) {
            offset += static_cast<std::size_t>(rc);
            continue;
        }
        int const saved_errno = errno;
        int const error = SSL_get_error(ssl, rc);
        if (is_retry(error) && saved_errno == EINTR)
            continue;
        return io_error(ssl, error, saved_errno);
    }
    return {};
}

} // namespace vone::core
