/*
 * Runs one request-and-response over TLS with time limits. connect_socket opens the TCP
 * connection. The TlsClient handshake, write and reads then each go through arm_timeouts'
 * callback, which sets the socket time-outs before every step from the per-step limits and the
 * time left to the deadline. Failures are mapped onto the texts in the settings. Once the deadline
 * has passed, a time-out reads as DEADLINE_EXCEEDED.
 */
#include "core/tls_exchange.h"

#include "core/fill.h"
#include "core/sys.h"
#include "core/tcp_connect.h"
#include "core/tls_client.h"
#include "core/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/socket.h>
#include <sys/time.h>

namespace vone::core {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view DEADLINE_EXCEEDED = "Délai de réponse du serveur dépassé";
constexpr std::string_view RESPONSE_TOO_LARGE = "Réponse serveur trop volumineuse";

Error text_error(std::string_view text, int os_error = 0) { return Error { std::string(text), os_error }; }

// The time left before the deadline, or nothing once it has passed.
std::optional<milliseconds> time_left(Clock::time_point deadline)
{
    // Rounded up, so a fraction of a millisecond still counts as time left.
    auto const left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left <= 0ms)
        return std::nullopt;
    return left;
}

void set_timeout(int fd, int option, milliseconds timeout)
{
    timeval value {};
    // 12345 ms becomes 12 s and 345000 µs. time_left never gives less than 1 ms, so this is never
    // 0, which would mean no time-out at all.
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

// Before every TLS step: the usual per-operation waits as the socket's time-outs, shortened when the
// deadline of the whole exchange is nearer. Failures to set them are ignored, as a socket without
// time-outs still works. Once the deadline has passed the step is not tried.
BeforeEachStep arm_timeouts(int fd, TlsExchangeSettings const& settings)
{
    // settings is captured by reference, so it must outlive the returned callback.
    return [fd, &settings]() -> std::optional<Error> {
        auto const left = time_left(settings.deadline);
        if (!left)
            return text_error(DEADLINE_EXCEEDED, ETIMEDOUT);
        set_timeout(fd, SO_RCVTIMEO, std::min(settings.receive_timeout, *left));
        set_timeout(fd, SO_SNDTIMEO, std::min(settings.send_timeout, *left));
        return std::nullopt;
    };
}

bool reports_deadline_while_connecting(TlsExchangeSettings const& settings)
{
    return settings.deadline_while_connecting == DeadlineWhileConnecting::ReportDeadline;
}

bool is_timeout(Error const& error)
{
    // EAGAIN and EWOULDBLOCK come from expired socket time-outs, and ETIMEDOUT from tcp_connect.
    return error.os_error == EAGAIN || error.os_error == EWOULDBLOCK || error.os_error == ETIMEDOUT;
}

Result<UniqueFd> connect_socket(std::string const& host, TlsExchangeSettings const& settings)
{
    auto socket = tcp_connect(host, settings.port, settings.connect_timeout, settings.deadline);
    if (socket)
        return socket;
    auto const& error = socket.error();
    // A per-address time-out while the deadline still has time falls through to unreachable_text.
    if (error.os_error == ETIMEDOUT && !time_left(settings.deadline) && reports_deadline_while_connecting(settings))
        return text_error(DEADLINE_EXCEEDED, ETIMEDOUT);
    return Error { fill(settings.unreachable_text, error.text), error.os_error };
}

// A failed read or write after the deadline is reported as the deadline, whatever ended the wait.
Error io_failure(Error error, TlsExchangeSettings const& settings)
{
    if (is_timeout(error) && !time_left(settings.deadline))
        return text_error(DEADLINE_EXCEEDED, error.os_error);
    return error;
}

Result<void> read_until_close(TlsClient& tls, BeforeEachStep const& before, TlsExchangeSettings const& settings,
    ReceiveFn const& receive)
{
    std::size_t received = 0;
    char buffer[16384];
    for (;;) {
        auto count = tls.read_some(buffer, sizeof buffer, before);
        if (!count)
            return io_failure(std::move(count).error(), settings);
        if (*count == 0)
            return {};
        // Subtracting rather than adding cannot overflow, since received never exceeds the limit.
        // With 100 bytes left and 16384 read, the chunk is refused before receive sees it.
        if (*count > settings.max_response_bytes - received)
            return text_error(RESPONSE_TOO_LARGE);
        received += *count;
        VONE_TRY_VOID(receive(std::string_view(buffer, *count)));
    }
}

} // namespace

Result<void> tls_exchange_streamed(std::string const& host, std::string_view request, TlsExchangeSettings const& settings,
    ReceiveFn const& receive)
{
    // The socket is declared before tls, so it is destroyed after it, as TlsClient needs its fd to
    // outlive it.
    auto const socket = VONE_TRY(connect_socket(host, settings));
    auto tls = VONE_TRY(TlsClient::create(host, { settings.min_tls_version, PeerCheck::Verify }));
    auto const before = arm_timeouts(socket.get(), settings);
    if (auto handshake = tls.handshake(socket.get(), before); !handshake) {
        auto error = std::move(handshake).error();
        // HANDSHAKE_INTERRUPTED means a socket time-out ended a wait. Only after the deadline, and
        // only with ReportDeadline, does it become DEADLINE_EXCEEDED.
        if (error.text == HANDSHAKE_INTERRUPTED && !time_left(settings.deadline)
            && reports_deadline_while_connecting(settings))
            return text_error(DEADLINE_EXCEEDED, error.os_error);
        return error;
    }
    if (auto sent = tls.write_all(request, before); !sent)
        return io_failure(std::move(sent).error(), settings);
    return read_until_close(tls, before, settings, receive);
}

Result<std::string> tls_exchange(std::string const& host, std::string_view request, TlsExchangeSettings const& settings)
{
    // max_response_bytes bounds how large this grows.
    std::string response;
    VONE_TRY_VOID(tls_exchange_streamed(host, request, settings, [&](std::string_view bytes) -> Result<void> {
        response.append(bytes);
        return {};
    }));
    return response;
}

bool is_request_safe(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto const byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass, so UTF-8 hosts and paths are accepted, and so is an empty
        // text.
        return byte <= 0x20 || byte == 0x7F;
    });
}

} // namespace vone::core
