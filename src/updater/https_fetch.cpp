#include "updater/https_fetch.h"

#include "core/c_handle.h"
#include "core/endpoints.h"
#include "core/fill.h"
#include "core/identity.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "core/unique_fd.h"
#include "updater/texts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace vone::updater {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

using AddrInfoPtr = CHandle<addrinfo, freeaddrinfo>;
using SslCtxPtr = CHandle<SSL_CTX, SSL_CTX_free>;
using SslPtr = CHandle<SSL, SSL_free>;

constexpr std::string_view HTTPS_PREFIX = "https://";
constexpr std::string_view REQUEST_TEMPLATE
    = "GET {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: VelmarixSuite/{}\r\nAccept: */*\r\nConnection: close\r\n\r\n";

Error text_error(std::string_view text, int os_error = 0) { return Error { std::string(text), os_error }; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool is_allowed_host(std::string_view host)
{
    std::string_view const domain = core::MAKER_WEB_HOST;
    if (host == domain)
        return true;
    return host.size() > domain.size() + 1 && host.ends_with(domain)
        && host[host.size() - domain.size() - 1] == '.';
}

// The port text of an address: a decimal number up to 65535 with an optional "+"; anything else
// means the default port.
std::optional<std::uint16_t> read_port(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint16_t port = 0;
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return port;
}

// The request line and Host header carry the path and host as they stand: a blank or control
// character in either would let a redirect's Location rewrite the request.
bool is_request_safe(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto const byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

std::string decode_chunks(std::string_view body)
{
    std::string result;
    std::size_t position = 0;
    while (body.size() - position >= 2) {
        auto const line_end = body.find("\r\n", position);
        if (line_end == std::string_view::npos)
            break;
        auto size_line = core::to_lossy_utf8(body.substr(position, line_end - position));
        if (auto const semicolon = size_line.find(';'); semicolon != std::string::npos)
            size_line.resize(semicolon);
        std::string_view size_text = trim(size_line);
        if (size_text.starts_with('+'))
            size_text.remove_prefix(1);
        std::uint64_t size = 0;
        auto const [end, ec] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size, 16);
        if (size_text.empty() || ec != std::errc() || end != size_text.data() + size_text.size() || size == 0)
            break;
        std::size_t const data_start = line_end + 2;
        if (size > body.size() - data_start)
            break;
        result.append(body.substr(data_start, size));
        position = data_start + size + 2;
        if (position >= body.size())
            break;
    }
    return result;
}

// Writing to a socket that the server has already closed raises SIGPIPE, and OpenSSL writes with
// write(2), which cannot be told MSG_NOSIGNAL. The signal is blocked on this thread for the
// exchange, and one raised meanwhile is taken off the thread's pending set before the old mask
// comes back: the write then reports EPIPE instead of ending the program.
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

// The per-operation time-outs, shortened when the deadline of the whole fetch is nearer (failures
// to set them are ignored). False once the deadline has passed.
bool arm_timeouts(int fd, FetchSettings const& settings, Clock::time_point deadline)
{
    auto const left = time_left(deadline);
    if (!left)
        return false;
    set_timeout(fd, SO_RCVTIMEO, std::min(settings.receive_timeout, *left));
    set_timeout(fd, SO_SNDTIMEO, std::min(settings.send_timeout, *left));
    return true;
}

// connect(2) on a non-blocking socket, waiting at most timeout; the socket is blocking again after.
int connect_within(int fd, addrinfo const& address, milliseconds timeout)
{
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return errno;
        pollfd entry { fd, POLLOUT, 0 };
        int rc = 0;
        do {
            rc = ::poll(&entry, 1, static_cast<int>(timeout.count()));
        } while (rc < 0 && errno == EINTR);
        if (rc < 0)
            return errno;
        if (rc == 0)
            return ETIMEDOUT;
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        if (error != 0)
            return error;
    }
    int const flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return 0;
}

Error unreachable(int os_error)
{
    return Error { fill(texts::SERVER_UNREACHABLE, sys::error_to_string(os_error)), os_error };
}

Result<UniqueFd> connect_tcp(std::string const& host, std::uint16_t port, FetchSettings const& settings,
    Clock::time_point deadline)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    auto const port_text = std::to_string(port);
    if (int const rc = getaddrinfo(host.c_str(), port_text.c_str(), &hints, &list); rc != 0) {
        if (rc == EAI_SYSTEM)
            return unreachable(errno);
        return Error { fill(texts::SERVER_UNREACHABLE, gai_strerror(rc)) };
    }
    AddrInfoPtr const addresses(list);
    int last_error = EHOSTUNREACH;
    for (addrinfo const* address = addresses.get(); address; address = address->ai_next) {
        auto const left = time_left(deadline);
        if (!left)
            return text_error(texts::DEADLINE_EXCEEDED, ETIMEDOUT);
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
    return unreachable(last_error);
}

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
        text = "unexpected eof while reading";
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

// One TLS connection; members go in reverse order, so the TLS object is freed before its socket
// is closed.
struct TlsStream {
    UniqueFd socket;
    SslCtxPtr context;
    SslPtr ssl;
};

Result<TlsStream> start_tls(UniqueFd socket, std::string const& host, FetchSettings const& settings,
    Clock::time_point deadline)
{
    TlsStream stream { std::move(socket), nullptr, nullptr };
    ERR_clear_error();
    stream.context.reset(SSL_CTX_new(TLS_client_method()));
    if (!stream.context)
        return Error { tls_error_text(nullptr, 0) };
    if (SSL_CTX_set_default_verify_paths(stream.context.get()) != 1
        || SSL_CTX_set_min_proto_version(stream.context.get(), TLS1_2_VERSION) != 1)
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
        if (!arm_timeouts(stream.socket.get(), settings, deadline))
            return text_error(texts::DEADLINE_EXCEEDED, ETIMEDOUT);
        ERR_clear_error();
        errno = 0;
        int const rc = SSL_connect(ssl);
        if (rc == 1)
            break;
        int const saved_errno = errno;
        int const error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (saved_errno == EINTR)
                continue;
            ERR_clear_error();
            return text_error(texts::HANDSHAKE_INTERRUPTED, saved_errno);
        }
        return Error { tls_error_text(ssl, error == SSL_ERROR_SYSCALL ? saved_errno : 0), saved_errno };
    }
    // Servers often close after the response without a TLS close alert: for a response read until
    // the close, that is its end.
    SSL_set_options(ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    return stream;
}

Error io_error(SSL const* ssl, int error, int saved_errno, Clock::time_point deadline)
{
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        if (!time_left(deadline))
            return text_error(texts::DEADLINE_EXCEEDED, saved_errno);
        return sys::os_error(saved_errno != 0 ? saved_errno : EAGAIN);
    }
    if (error == SSL_ERROR_SYSCALL && saved_errno != 0) {
        ERR_clear_error();
        return sys::os_error(saved_errno);
    }
    return Error { tls_error_text(ssl, 0), saved_errno };
}

Result<void> send_request(TlsStream& stream, std::string_view request, FetchSettings const& settings,
    Clock::time_point deadline)
{
    for (;;) {
        if (!arm_timeouts(stream.socket.get(), settings, deadline))
            return text_error(texts::DEADLINE_EXCEEDED, ETIMEDOUT);
        ERR_clear_error();
        errno = 0;
        int const rc = SSL_write(stream.ssl.get(), request.data(), static_cast<int>(request.size()));
        if (rc > 0)
            return {};
        int const saved_errno = errno;
        int const error = SSL_get_error(stream.ssl.get(), rc);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && saved_errno == EINTR)
            continue;
        return io_error(stream.ssl.get(), error, saved_errno, deadline);
    }
}

Result<std::string> read_until_close(TlsStream& stream, FetchSettings const& settings, Clock::time_point deadline)
{
    std::string response;
    char buffer[16384];
    for (;;) {
        if (!arm_timeouts(stream.socket.get(), settings, deadline))
            return text_error(texts::DEADLINE_EXCEEDED, ETIMEDOUT);
        ERR_clear_error();
        errno = 0;
        int const rc = SSL_read(stream.ssl.get(), buffer, sizeof buffer);
        if (rc > 0) {
            auto const count = static_cast<std::size_t>(rc);
            if (count > settings.max_response_bytes - response.size())
                return text_error(texts::RESPONSE_TOO_LARGE);
            response.append(buffer, count);
            continue;
        }
        int const saved_errno = errno;
        int const error = SSL_get_error(stream.ssl.get(), rc);
        if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && saved_errno == 0))
            return response;
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && saved_errno == EINTR)
            continue;
        return io_error(stream.ssl.get(), error, saved_errno, deadline);
    }
}

Result<std::string> fetch_once(FetchTarget const& target, FetchSettings const& settings, Clock::time_point deadline)
{
    if (!is_request_safe(target.host) || !is_request_safe(target.path))
        return text_error(texts::INVALID_TARGET);
    std::uint16_t const port = target.port.value_or(settings.default_port.value_or(443));
    // The connection and the certificate check use the host the tests may put on loopback; the
    // request names the host of the address.
    std::string const connect_host = core::service_host(target.host);
    auto socket = VONE_TRY(connect_tcp(connect_host, port, settings, deadline));
    SigpipeBlock const no_sigpipe;
    auto stream = VONE_TRY(start_tls(std::move(socket), connect_host, settings, deadline));
    VONE_TRY_VOID(send_request(stream, fill(REQUEST_TEMPLATE, target.path, target.host, core::APP_VERSION), settings,
        deadline));
    return read_until_close(stream, settings, deadline);
}

} // namespace

FetchSettings default_fetch_settings()
{
    FetchSettings settings;
    if (char const* value = std::getenv("VONE_TEST_HTTPS_PORT"); value && *value) {
        std::string_view const text(value);
        unsigned port = 0;
        auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (ec == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535)
            settings.default_port = static_cast<std::uint16_t>(port);
    }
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
    target.path = slash == std::string_view::npos ? "/" : std::string(address.substr(slash));
    auto const colon = authority.find(':');
    target.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
        auto port_text = authority.substr(colon + 1);
        port_text = port_text.substr(0, port_text.find(':'));
        target.port = read_port(port_text);
    }
    if (!is_allowed_host(target.host))
        return text_error(texts::HOST_NOT_ALLOWED);
    return target;
}

Result<FetchStep> read_fetch_response(std::string_view response, std::string_view current_host)
{
    auto const head_end = response.find("\r\n\r\n");
    if (response.size() < 4 || head_end == std::string_view::npos)
        return text_error(texts::INVALID_RESPONSE);
    std::string const head = core::to_lossy_utf8(response.substr(0, head_end));
    std::string_view const body = response.substr(head_end + 4);

    std::string_view status_line = std::string_view(head).substr(0, head.find('\n'));
    if (status_line.ends_with('\r'))
        status_line.remove_suffix(1);

    constexpr std::string_view REDIRECTS[] = { " 301 ", " 302 ", " 307 ", " 308 " };
    bool const redirect = std::any_of(std::begin(REDIRECTS), std::end(REDIRECTS),
        [&](std::string_view code) { return status_line.find(code) != std::string_view::npos; });
    if (redirect) {
        std::string_view rest = head;
        while (!rest.empty()) {
            auto const newline = rest.find('\n');
            std::string_view line = rest.substr(0, newline);
            rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
            if (line.size() < 9 || !ascii_lower(line.substr(0, 9)).starts_with("location:"))
                continue;
            std::string_view const value = trim(line.substr(line.find(':') + 1));
            if (value.starts_with(HTTPS_PREFIX))
                return FetchStep { std::string(value), {} };
            if (value.starts_with('/'))
                return FetchStep { fill("https://{}{}", current_host, value), {} };
            break;
        }
    }
    if (status_line.find(" 200 ") == std::string_view::npos)
        return Error { fill(texts::SERVER_STATUS, trim(status_line)) };
    if (ascii_lower(head).find("transfer-encoding: chunked") != std::string::npos)
        return FetchStep { std::nullopt, decode_chunks(body) };
    return FetchStep { std::nullopt, std::string(body) };
}

Result<std::string> https_get_following(std::string_view address, std::uint8_t redirect_limit,
    FetchSettings const& settings)
{
    auto const deadline = Clock::now() + settings.deadline;
    std::string current(address);
    unsigned followed = 0;
    for (;;) {
        auto const target = VONE_TRY(parse_fetch_address(current));
        auto const response = VONE_TRY(fetch_once(target, settings, deadline));
        auto step = VONE_TRY(read_fetch_response(response, target.host));
        if (!step.redirect)
            return std::move(step.body);
        if (followed == redirect_limit)
            return text_error(texts::TOO_MANY_REDIRECTS);
        ++followed;
        current = std::move(*step.redirect);
    }
}

} // namespace vone::updater
