#include "core/tls_exchange.h"

#include "core/c_handle.h"
#include "core/fill.h"
#include "core/sys.h"
#include "core/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace vone::core {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using AddrInfoPtr = CHandle<addrinfo, freeaddrinfo>;
using SslCtxPtr = CHandle<SSL_CTX, SSL_CTX_free>;
using SslPtr = CHandle<SSL, SSL_free>;

constexpr std::string_view HANDSHAKE_INTERRUPTED = "the handshake process was interrupted";
constexpr std::string_view DEADLINE_EXCEEDED = "Délai de réponse du serveur dépassé";
constexpr std::string_view RESPONSE_TOO_LARGE = "Réponse serveur trop volumineuse";
// OpenSSL's own words for a peer that closes without a TLS alert, used when it queued no error.
constexpr std::string_view UNEXPECTED_EOF = "unexpected eof while reading";

Error unreachable_error(TlsExchangeSettings const& settings, std::string const& reason, int os_error = 0)
{
    return Error { fill(settings.unreachable_text, reason), os_error };
}

Error text_error(std::string_view text, int os_error = 0) { return Error { std::string(text), os_error }; }

// Writing to a socket that the server has already closed raises SIGPIPE, whose default action
// ends the whole program, and OpenSSL writes with write(2), which cannot be told MSG_NOSIGNAL. The
// signal is blocked on this thread for the exchange; one raised meanwhile is taken off the thread's
// pending set before the old mask comes back, and the write reports EPIPE instead.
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

// The time left before the deadline, or nothing once it has passed.
std::optional<milliseconds> time_left(Clock::time_point deadline)
{
    auto const left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left <= 0ms)
        return std::nullopt;
    return left;
}

void set_timeout(int fd, int option, milliseconds timeout)
{
    timeval value {};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

// Sets the receive and send time-outs for the next read or write: the usual per-operation waits,
// shortened when the deadline of the whole exchange is nearer. Failures to set them are ignored, as
// a socket without time-outs still works. Returns false when the deadline has already passed.
bool arm_timeouts(int fd, TlsExchangeSettings const& settings)
{
    auto const left = time_left(settings.deadline);
    if (!left)
        return false;
    set_timeout(fd, SO_RCVTIMEO, std::min(settings.receive_timeout, *left));
    set_timeout(fd, SO_SNDTIMEO, std::min(settings.send_timeout, *left));
    return true;
}

// Connects a non-blocking socket within the given time, then makes it blocking again (the reads
// and writes rely on the socket time-outs). Returns 0 or the errno of the failure.
int connect_within(int fd, addrinfo const& address, milliseconds timeout)
{
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            return errno;
        auto const until = Clock::now() + timeout;
        for (;;) {
            auto const left = time_left(until);
            if (!left)
                return ETIMEDOUT;
            pollfd entry { fd, POLLOUT, 0 };
            int const ready = ::poll(&entry, 1, static_cast<int>(left->count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return errno;
            if (ready == 0)
                return ETIMEDOUT;
            break;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        if (error != 0)
            return error;
    }
    int const flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

bool reports_deadline_while_connecting(TlsExchangeSettings const& settings)
{
    return settings.deadline_while_connecting == DeadlineWhileConnecting::ReportDeadline;
}

// Resolves the host and tries its addresses in the resolver's order until one connects.
Result<UniqueFd> connect_tcp(std::string const& host, TlsExchangeSettings const& settings)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    auto const port = std::to_string(settings.port);
    if (int const rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list); rc != 0) {
        if (rc == EAI_SYSTEM)
            return unreachable_error(settings, sys::error_to_string(errno), errno);
        return unreachable_error(settings, gai_strerror(rc));
    }
    AddrInfoPtr const addresses(list);

    int last_error = EHOSTUNREACH;
    for (addrinfo const* address = addresses.get(); address; address = address->ai_next) {
        auto const left = time_left(settings.deadline);
        if (!left)
            return text_error(DEADLINE_EXCEEDED, ETIMEDOUT);
        UniqueFd socket(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
            address->ai_protocol));
        if (!socket.valid()) {
            last_error = errno;
            continue;
        }
        last_error = connect_within(socket.get(), *address, std::min(settings.connect_timeout, *left));
        if (last_error == 0)
            return socket;
    }
    if (last_error == ETIMEDOUT && !time_left(settings.deadline) && reports_deadline_while_connecting(settings))
        return text_error(DEADLINE_EXCEEDED, ETIMEDOUT);
    return unreachable_error(settings, sys::error_to_string(last_error), last_error);
}

// The text of a TLS failure: the first error OpenSSL queued, with the reason of a failed
// certificate check after it; the system's text when OpenSSL only saw a failing system call.
std::string tls_error_text(SSL const* ssl, int saved_errno)
{
    std::string text;
    if (unsigned long const code = ERR_get_error(); code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text = buffer;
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

// One TLS connection. Members are destroyed in reverse order: the TLS object is freed while its
// socket is still open, and the context, which the TLS object references, goes last but one.
struct TlsStream {
    UniqueFd socket;
    SslCtxPtr context;
    SslPtr ssl;
};

Result<TlsStream> start_tls(UniqueFd socket, std::string const& host, TlsExchangeSettings const& settings)
{
    TlsStream stream { std::move(socket), nullptr, nullptr };
    ERR_clear_error();
    stream.context.reset(SSL_CTX_new(TLS_client_method()));
    if (!stream.context)
        return Error { tls_error_text(nullptr, 0) };
    // The system's trust store: OpenSSL's default file and folder, which SSL_CERT_FILE and
    // SSL_CERT_DIR may replace.
    if (SSL_CTX_set_default_verify_paths(stream.context.get()) != 1)
        return Error { tls_error_text(nullptr, 0) };
    if (settings.min_tls_version != 0
        && SSL_CTX_set_min_proto_version(stream.context.get(), settings.min_tls_version) != 1)
        return Error { tls_error_text(nullptr, 0) };
    SSL_CTX_set_verify(stream.context.get(), SSL_VERIFY_PEER, nullptr);

    stream.ssl.reset(SSL_new(stream.context.get()));
    if (!stream.ssl)
        return Error { tls_error_text(nullptr, 0) };
    SSL* ssl = stream.ssl.get();
    if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1 || SSL_set1_host(ssl, host.c_str()) != 1
        || SSL_set_fd(ssl, stream.socket.get()) != 1)
        return Error { tls_error_text(nullptr, 0) };

    for (;;) {
        if (!arm_timeouts(stream.socket.get(), settings))
            return text_error(DEADLINE_EXCEEDED, ETIMEDOUT);
        ERR_clear_error();
        errno = 0;
        int const rc = SSL_connect(ssl);
        if (rc == 1)
            break;
        int const saved_errno = errno;
        int const error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // A blocking socket only asks for a retry when a signal interrupted it or its
            // time-out expired.
            if (saved_errno == EINTR)
                continue;
            ERR_clear_error();
            if (!time_left(settings.deadline) && reports_deadline_while_connecting(settings))
                return text_error(DEADLINE_EXCEEDED, saved_errno);
            return text_error(HANDSHAKE_INTERRUPTED, saved_errno);
        }
        return Error { tls_error_text(ssl, error == SSL_ERROR_SYSCALL ? saved_errno : 0), saved_errno };
    }
    // Many servers close the connection after the response without a TLS close alert; for a
    // response read until the close, that is its end and not an error.
    SSL_set_options(ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    return stream;
}

// The text for a read or write that failed with the given SSL_get_error value.
Error io_error(SSL const* ssl, int error, int saved_errno, Clock::time_point deadline)
{
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        if (!time_left(deadline))
            return text_error(DEADLINE_EXCEEDED, saved_errno);
        int const timeout_errno = saved_errno != 0 ? saved_errno : EAGAIN;
        return sys::os_error(timeout_errno);
    }
    if (error == SSL_ERROR_SYSCALL && saved_errno != 0) {
        ERR_clear_error();
        return sys::os_error(saved_errno);
    }
    return Error { tls_error_text(ssl, 0), saved_errno };
}

Result<void> send_request(TlsStream& stream, std::string_view request, TlsExchangeSettings const& settings)
{
    // Without SSL_MODE_ENABLE_PARTIAL_WRITE a successful SSL_write has written everything.
    for (;;) {
        if (!arm_timeouts(stream.socket.get(), settings))
            return text_error(DEADLINE_EXCEEDED, ETIMEDOUT);
        ERR_clear_error();
        errno = 0;
        int const rc = SSL_write(stream.ssl.get(), request.data(), static_cast<int>(request.size()));
        if (rc > 0)
            return {};
        int const saved_errno = errno;
        int const error = SSL_get_error(stream.ssl.get(), rc);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && saved_errno == EINTR)
            continue;
        return io_error(stream.ssl.get(), error, saved_errno, settings.deadline);
    }
}

Result<std::string> read_until_close(TlsStream& stream, TlsExchangeSettings const& settings)
{
    std::string response;
    char buffer[16384];
    for (;;) {
        if (!arm_timeouts(stream.socket.get(), settings))
            return text_error(DEADLINE_EXCEEDED, ETIMEDOUT);
        ERR_clear_error();
        errno = 0;
        int const rc = SSL_read(stream.ssl.get(), buffer, sizeof buffer);
        if (rc > 0) {
            auto const count = static_cast<std::size_t>(rc);
            if (count > settings.max_response_bytes - response.size())
                return text_error(RESPONSE_TOO_LARGE);
            response.append(buffer, count);
            continue;
        }
        int const saved_errno = errno;
        int const error = SSL_get_error(stream.ssl.get(), rc);
        if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && saved_errno == 0))
            return response;
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && saved_errno == EINTR)
            continue;
        return io_error(stream.ssl.get(), error, saved_errno, settings.deadline);
    }
}

} // namespace

Result<std::string> tls_exchange(std::string const& host, std::string_view request, TlsExchangeSettings const& settings)
{
    auto socket = VONE_TRY(connect_tcp(host, settings));
    SigpipeBlock const no_sigpipe;
    auto stream = VONE_TRY(start_tls(std::move(socket), host, settings));
    VONE_TRY_VOID(send_request(stream, request, settings));
    return read_until_close(stream, settings);
}

bool is_request_safe(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto const byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

} // namespace vone::core
