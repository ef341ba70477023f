/*
 * Implements MailStream. connect opens the TCP socket and sets its time-outs. prepare_tls or
 * prepare_verified_tls makes the TLS objects, and handshake installs them; after that, read_some
 * and write_all go through TLS instead of the raw socket. Both modes use the same socket, so the
 * time-outs set on it also bound TLS traffic.
 */
#include "mail_stream.h"

#include "core/sys.h"
#include "core/tcp_connect.h"

#include <cerrno>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace vone::mail {

namespace {

void set_timeout(int fd, int option, std::chrono::seconds timeout)
{
    // Only whole seconds are used, and tv_usec stays 0. A setsockopt failure is ignored.
    timeval value {};
    value.tv_sec = static_cast<time_t>(timeout.count());
    setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool is_loopback_host(std::string_view host)
{
    // Compares the text only, so "::1" or any other loopback address does not count as loopback.
    return host == "127.0.0.1" || equals_ignoring_ascii_case(host, "localhost");
}

Result<MailStream> MailStream::connect(std::string const& host, std::uint16_t port, MailStreamTimeouts const& timeouts)
{
    auto socket = VONE_TRY(core::tcp_connect(host, port, timeouts.connect));
    set_timeout(socket.get(), SO_RCVTIMEO, timeouts.receive);
    set_timeout(socket.get(), SO_SNDTIMEO, timeouts.send);
    return MailStream(std::move(socket));
}

Result<core::TlsClient> MailStream::prepare_tls(std::string const& host) const
{
    auto const check = is_loopback_host(host) ? core::PeerCheck::AcceptAny : core::PeerCheck::Verify;
    return core::TlsClient::create(host, { TLS1_2_VERSION, check });
}

Result<core::TlsClient> MailStream::prepare_verified_tls(std::string const& host) const
{
    return core::TlsClient::create(host, { TLS1_2_VERSION, core::PeerCheck::Verify });
}

Result<void> MailStream::handshake(core::TlsClient tls)
{
    // m_tls is set only after a successful handshake, so a failed one leaves the stream plain.
    VONE_TRY_VOID(tls.handshake(m_socket.get()));
    m_tls.emplace(std::move(tls));
    return {};
}

Result<std::size_t> MailStream::read_some(char* buffer, std::size_t size)
{
    if (m_tls)
        return m_tls->read_some(buffer, size);
    for (;;) {
        // A recv interrupted by a signal is retried, and a count of 0 means the peer closed the
        // connection.
        ssize_t const count = ::recv(m_socket.get(), buffer, size, 0);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            return sys::os_error(errno);
    }
}

Result<void> MailStream::write_all(std::string_view bytes)
{
    if (m_tls)
        return m_tls->write_all(bytes);
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
        // After a partial send, the loop sends the rest.
        ssize_t const count = ::send(m_socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return sys::os_error(errno);
        if (count == 0)
            return Error { "failed to write whole buffer" };
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

void MailStream::set_receive_timeout(std::chrono::seconds timeout) { set_timeout(m_socket.get(), SO_RCVTIMEO, timeout); }

} // namespace vone::mail
