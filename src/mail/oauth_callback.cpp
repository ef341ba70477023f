#include "oauth_callback.h"

#include "core/fill.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "texts.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace vone::mail {

namespace {

// Size of the one recv in receive_callback_target: a request line longer than this is cut at this
// length, and anything after the first line is ignored.
constexpr std::size_t MAX_CALLBACK_BYTES = 4096;

// The six ASCII white-space characters, tested directly so that a byte above 0x7F is never taken
// as a separator.
bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

} // namespace

Result<CallbackListener> CallbackListener::open()
{
    // Every failure before the port is known gets the user-facing wording with the system's text.
    // errno is passed in at each call site, right after the failing call.
    auto failed = [](int error) { return Error { vone::fill(texts::OAUTH_LISTENER_FAILED, sys::error_to_string(error)), error }; };
    // SOCK_CLOEXEC keeps the listening socket out of programs started later through exec.
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return failed(errno);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Bound to loopback only, so the callback cannot be reached from another machine.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads which one it chose.
    address.sin_port = 0;
    // A backlog of 4 leaves room for a few stray connections besides the browser's; each
    // accept_browser call takes only one.
    if (::bind(socket.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0
        || ::listen(socket.get(), 4) != 0)
        return failed(errno);
    socklen_t length = sizeof address;
    // Unlike the two calls above, this failure returns the bare system error, without the listener
    // wording.
    if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return sys::os_error(errno);
    // ntohs turns the port from network order into host order, e.g. bytes 0x1F 0x90 into 8080.
    return CallbackListener(std::move(socket), ntohs(address.sin_port));
}

std::string CallbackListener::redirect_uri() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/callback"; }

Result<UniqueFd> CallbackListener::accept_browser(std::chrono::milliseconds wait) const
{
    // A fixed deadline rather than a per-poll wait, so interrupted polls and retried accepts never
    // stretch the total time.
    auto const deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return sys::os_error(ETIMEDOUT);
        pollfd ready { m_socket.get(), POLLIN, 0 };
        // Each poll waits for the time left, capped at 60 000 ms so the count fits in an int. A
        // 5-minute wait with no connection therefore takes five full polls.
        int const count = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (count < 0 && errno != EINTR)
            return sys::os_error(errno);
        // A poll time-out (0) or an EINTR (-1) loops back to recompute the time left.
        if (count <= 0)
            continue;
        int const connection = ::accept4(m_socket.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            return UniqueFd(connection);
        // A client that went away between poll and accept is not fatal: the wait resumes. Any
        // other error ends it.
        if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)
            return sys::os_error(errno);
    }
}

std::string receive_callback_target(int connection, std::chrono::seconds timeout)
{
    timeval limit {};
    // Only whole seconds are set; tv_usec stays 0.
    limit.tv_sec = static_cast<time_t>(timeout.count());
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buffer[MAX_CALLBACK_BYTES];
    ssize_t received = -1;
    // A single recv, retried only on EINTR: a request split across several packets yields just its
    // first part.
    do
        received = ::recv(connection, buffer, sizeof buffer, 0);
    while (received < 0 && errno == EINTR);
    // 0 means the browser closed without sending; a negative count includes the receive time-out.
    // Both give an empty target.
    if (received <= 0)
        return {};
    auto const text = core::to_lossy_utf8(std::string_view(buffer, static_cast<std::size_t>(received)));
    std::string_view line(text);
    // Keeps the text up to the first newline; with no newline, find gives npos and the whole text
    // is kept.
    line = line.substr(0, line.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    // The second word of "GET /callback?code=… HTTP/1.1".
    std::size_t at = 0;
    // Example: "GET /callback?code=ab&state=xy HTTP/1.1" first skips over "GET", then returns
    // "/callback?code=ab&state=xy".
    for (int word = 0; word < 2; ++word) {
        while (at < line.size() && is_white_space(line[at]))
            ++at;
        // The end of the current word: the next white-space character after at, or the line's size
        // when there is none.
        std::size_t const end = std::min(line.size(), static_cast<std::size_t>(std::find_if(line.begin() + at, line.end(), is_white_space) - line.begin()));
        // A line with fewer than two words gives an empty target.
        if (at == end)
            return {};
        if (word == 1)
            return std::string(line.substr(at, end - at));
        at = end;
    }
    return {};
}

std::string authorization_code(std::string_view target)
{
    auto const at = target.find("code=");
    if (at == std::string_view::npos)
        return {};
    // Skips the five characters of "code=". Example: "/callback?code=4%2F0A&state=s" gives
    // "4%2F0A", still percent-encoded.
    auto const value = target.substr(at + 5);
    return std::string(value.substr(0, value.find('&')));
}

std::optional<std::string> query_parameter(std::string_view target, std::string_view name)
{
    auto const question = target.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    auto query = target.substr(question + 1);
    // Only the part between the first '?' and any '#' is searched.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        auto const amp = query.find('&');
        auto const pair = query.substr(0, amp);
        auto const equals = pair.find('=');
        // A pair with no '=' is compared on its whole text and yields an empty value, e.g.
        // "?state&x=1" gives "" for state.
        if (pair.substr(0, equals) == name)
            return std::string(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        // Moves past the '&' to the next pair.
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// A complete HTTP/1.1 response: status line, headers, blank line and a French HTML page. There is
// no Content-Length, so the body ends when the connection closes.
std::string_view success_response()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
           "<html><body style='font-family:Segoe UI,sans-serif;text-align:center;padding:60px;background:#0f172a;"
           "color:#f8fafc;'><h2 style='color:#34d399;'>✅ Autorisation réussie !</h2><p>Votre messagerie est "
           "connectée. Vous pouvez fermer cet onglet et revenir dans <strong>Velmarix Suite</strong>.</p></body></html>";
}

// Same headers as success_response. The sign-in sends this page when the callback has no code or
// lacks the expected state.
std::string_view cancel_response()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
           "<html><body style='font-family:Segoe UI,sans-serif;text-align:center;padding:60px;background:#0f172a;"
           "color:#f8fafc;'><h2>❌ Autorisation annulée</h2><p>Vous pouvez fermer cet onglet.</p></body></html>";
}

// Loops because send may write only part of the response. EINTR retries; any other failure, or a
// zero write, stops quietly. MSG_NOSIGNAL keeps a closed tab from raising SIGPIPE.
void answer_browser(int connection, std::string_view response)
{
    while (!response.empty()) {
        ssize_t const sent = ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        response.remove_prefix(static_cast<std::size_t>(sent));
    }
}

} // namespace vone::mail
