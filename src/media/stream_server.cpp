/*
 * Runs the local stream server: media_server_start opens a loopback listener once and detaches a
 * thread that passes each connection, once the connection gate has read its head, to
 * media_server_handle_connection. Each request gets a single answer and its connection is then
 * closed. The answer is one of four: a preflight, a refusal, the live route through
 * serve_live_stream, or a file body read with pread over the resolved byte range. The port lives
 * in a function-local static under a mutex, so concurrent first calls share one listener.
 */
#include "stream_server.h"

#include "live_stream.h"
#include "stream_access.h"
#include "stream_request.h"

#include "core/byte_range.h"
#include "core/http_socket.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vone::media {

namespace {

// One buffer of this size is allocated per file body, so sending a body costs 64 KiB of memory
// whatever the range length.
constexpr std::size_t BODY_BUFFER = 64 * 1024;

void answer_and_close(UniqueFd connection, std::string const& head)
{
    (void)core::send_all(connection.get(), head);
    core::graceful_close(std::move(connection));
}

// The start time of a live URL: a decimal number greater than 0, else 0.
double parse_start_time(std::string const& text)
{
    double value = 0;
    // The whole text must be the number: "12.5" gives 12.5, while "12.5s", " 5", "-3" or "nan"
    // give 0, the last because !(value > 0) also rejects NaN.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0))
        return 0;
    return value;
}

// Sends the range of the open file; any failure ends the body quietly.
void send_file_body(int file, int connection, core::ByteRange const& range)
{
    std::vector<char> buffer(BODY_BUFFER);
    auto offset = static_cast<off_t>(range.first);
    auto left = range.length;
    while (left > 0) {
        // A range with first 10 and length 100000 is read as 65536 bytes at offset 10, then 34464
        // bytes at offset 65546; pread never moves the descriptor's own position.
        auto const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        auto const got = ::pread(file, buffer.data(), wanted, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return; // a read error, or the file got shorter meanwhile
        if (!core::send_all(connection, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return;
        offset += got;
        left -= static_cast<std::uint64_t>(got);
    }
}

void serve_file(UniqueFd connection, std::string const& path, StreamRequest const& request, std::string_view origin)
{
    // O_NONBLOCK keeps a FIFO with a listed name from blocking the open; only regular files are served,
    // since a folder would fail in the middle of the body.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        return answer_and_close(std::move(connection), not_found_head(origin));
    struct stat info {};
    // A failed fstat closes without any answer, unlike a failed open, which gets not found.
    if (::fstat(file.get(), &info) != 0)
        return core::graceful_close(std::move(connection));
    if (!S_ISREG(info.st_mode))
        return answer_and_close(std::move(connection), not_found_head(origin));
    auto const size = static_cast<std::uint64_t>(info.st_size);
    auto const range = core::resolve_byte_range(
        request.range ? std::optional<std::string_view>(*request.range) : std::nullopt, size);
    // A HEAD request, or a resolved range of length 0, gets the head alone.
    bool const with_body = request.method != "HEAD" && range.length > 0;
    auto const head = file_head(range, size, media_mime_for_ext(path), origin);
    if (!core::send_all(connection.get(), head, with_body ? core::More::Yes : core::More::No))
        return core::graceful_close(std::move(connection));
    if (with_body)
        send_file_body(file.get(), connection.get(), range);
    core::graceful_close(std::move(connection));
}

void media_server_accept_loop(UniqueFd listener)
{
    core::GateHooks hooks;
    hooks.serve = [](core::Arrival arrival) { media_server_handle_connection(std::move(arrival)); };
    core::run_connection_gate(std::move(listener), MEDIA_SERVER_GATE, std::move(hooks));
}

} // namespace

Result<std::uint16_t> media_server_start()
{
    // The lock makes concurrent first calls wait, so only one listener and one accept thread are
    // made, and later calls return the stored port.
    static std::mutex guard;
    static std::optional<std::uint16_t> port;
    std::lock_guard lock(guard);
    if (port)
        return *port;
    auto listener = VONE_TRY(core::listen_tcp("127.0.0.1", 0, core::GATE_LISTEN_BACKLOG));
    auto const bound = core::local_port(listener.get());
    (void)media_stream_token();
    try {
        // The listener moves into the detached thread; if the thread cannot be started, the port
        // stays empty and the next call tries again.
        std::thread(media_server_accept_loop, std::move(listener)).detach();
    } catch (std::system_error const& error) {
        return Error { error.code().message(), error.code().value() };
    }
    port = bound ? *bound : 0;
    return *port;
}

void media_server_handle_connection(core::Arrival arrival)
{
    auto connection = std::move(arrival.connection);
    auto const request = parse_stream_request(arrival.head.head);
    auto const origin = choose_origin(request.origin.value_or(""));
    // Preflights are answered before the token check, so they need no token.
    if (request.method == "OPTIONS")
        return answer_and_close(std::move(connection), preflight_head(origin));
    if (!token_matches(media_query_param(request.target, "token"), media_stream_token()))
        return answer_and_close(std::move(connection), forbidden_head(origin));
    auto const path = media_query_param(request.target, "path");
    // A NUL byte would cut the path short in the C string given to open; an empty path or one
    // without a stream extension is refused the same way.
    if (path.empty() || path.find('\0') != std::string::npos || !has_stream_extension(path))
        return answer_and_close(std::move(connection), forbidden_head(origin));
    // Any target beginning with "/live" goes to the live route, with start time t (0 when absent
    // or invalid) and mode (audio unless exactly "full").
    if (request.target.starts_with("/live")) {
        auto const start = parse_start_time(media_query_param(request.target, "t"));
        auto const mode = live_mode_from_text(media_query_param(request.target, "mode"));
        return serve_live_stream(std::move(connection), path, mode, origin, start);
    }
    serve_file(std::move(connection), path, request, origin);
}

} // namespace vone::media
