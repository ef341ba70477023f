#include "dlna_server.h"

#include "dlna_browse.h"
#include "dlna_documents.h"
#include "dlna_page.h"
#include "dlna_request.h"
#include "dlna_state.h"
#include "host_check.h"
#include "lan_peer_filter.h"

#include "media/ffmpeg_locator.h"
#include "media/ffmpeg_paths.h"

#include "core/body_reader.h"
#include "core/byte_range.h"
#include "core/child_process.h"
#include "core/chunked_relay.h"
#include "core/fill.h"
#include "core/http_socket.h"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vone::lan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t FILE_PIECE = 64 * 1024;

struct Answer {
    std::string_view status;
    std::string_view content_type;
    std::string body;
};

Answer not_found() { return { "404 Not Found", "text/plain", "Not Found" }; }

void write_response(UniqueFd connection, Answer const& answer, std::optional<std::string_view> origin)
{
    auto const head = dlna_response_head(answer.status, answer.content_type, answer.body.size(), origin);
    if (core::send_all(connection.get(), head, core::More::Yes))
        (void)core::send_all(connection.get(), answer.body);
    core::graceful_close(std::move(connection));
}

// The rest of a request body: what came with the head, then up to length bytes until the deadline.
std::string read_body(int socket, std::string already, std::size_t length, Clock::time_point until)
{
    if (already.size() >= length) {
        already.resize(length);
        return already;
    }
    auto const now = Clock::now();
    if (until <= now)
        return already;
    // The whole rest is due before the deadline: a rate of one window holding every byte.
    auto const window = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    core::BodyReader reader(socket, length - already.size(), { length, window });
    char buffer[4096];
    for (;;) {
        auto const got = reader.read_some(buffer, sizeof buffer);
        if (!got || *got == 0)
            break;
        already.append(buffer, *got);
    }
    return already;
}

// Sends the range with sendfile, in pieces of at most FILE_PIECE bytes, so the bytes go from the page
// cache to the socket without a copy through this process. Gives false, having sent nothing, when the
// file cannot be sent that way; any other failure ends the body quietly. Both programs that run the
// server ignore SIGPIPE, so a client that went away gives an error here, not a signal.
bool send_file_body_directly(int file, int connection, core::ByteRange const& range)
{
    auto offset = static_cast<off_t>(range.first);
    auto left = range.length;
    bool first = true;
    while (left > 0) {
        auto const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, FILE_PIECE));
        auto const sent = ::sendfile(connection, file, &offset, wanted);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && first && (errno == EINVAL || errno == ENOSYS))
            return false;
        if (sent <= 0)
            return true;
        first = false;
        left -= static_cast<std::uint64_t>(sent);
    }
    return true;
}

// Sends bytes first to last of the open file; any failure ends the body quietly.
void send_file_body(int file, int connection, core::ByteRange const& range)
{
    if (send_file_body_directly(file, connection, range))
        return;
    std::vector<char> buffer(FILE_PIECE);
    auto offset = static_cast<off_t>(range.first);
    auto left = range.length;
    while (left > 0) {
        auto const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        auto const got = ::pread(file, buffer.data(), wanted, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        if (!core::send_all(connection, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return;
        offset += got;
        left -= static_cast<std::uint64_t>(got);
    }
}

// Whether the file opened as fd lies in a shared folder. The system names the file it opened; that
// name is taken as it is, not walked again through the folders, so a link changed since the scan or
// since the opening cannot lead out of the share. A file removed since it was opened is refused.
bool opened_in_share(int fd, std::vector<std::string> const& roots)
{
    std::string const link = "/proc/self/fd/" + std::to_string(fd);
    std::array<char, PATH_MAX> target {};
    auto const length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return false;
    std::string_view const opened(target.data(), static_cast<std::size_t>(length));
    return opened.starts_with('/') && !opened.ends_with(" (deleted)") && lies_under(opened, roots);
}

// The item's file opened for reading when it is a regular file lying in a shared folder. O_NONBLOCK
// keeps a named pipe put in a file's place from blocking the open.
std::optional<std::pair<UniqueFd, struct stat>> open_shared_file(MediaItem const& item,
    std::vector<std::string> const& roots)
{
    UniqueFd file(::open(item.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || !opened_in_share(file.get(), roots) || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return std::pair { std::move(file), info };
}

void serve_file(UniqueFd connection, MediaItem const& item, DlnaRequest const& request,
    std::optional<std::string_view> origin, std::vector<std::string> const& roots)
{
    auto opened = open_shared_file(item, roots);
    if (!opened)
        return write_response(std::move(connection), not_found(), origin);
    auto const& [file, info] = *opened;
    auto const size = static_cast<std::uint64_t>(info.st_size);
    auto const range = core::resolve_byte_range(usable_range(request.range), size);
    bool const with_body = request.method != "HEAD" && range.length > 0;
    auto const head = dlna_file_head(range, size, dlna_mime_for_ext(item.ext), origin);
    if (core::send_all(connection.get(), head, with_body ? core::More::Yes : core::More::No) && with_body)
        send_file_body(file.get(), connection.get(), range);
    core::graceful_close(std::move(connection));
}

void serve_transcode(UniqueFd connection, MediaItem const& item, DlnaServerContext& context,
    std::optional<std::string_view> origin, std::vector<std::string> const& roots)
{
    auto const ffmpeg = media::locate_ffmpeg();
    auto const opened = open_shared_file(item, roots);
    if (!ffmpeg || !opened)
        return write_response(std::move(connection), not_found(), origin);
    // ffmpeg reads the file this process opened and checked, through its name under /proc, so a link
    // swapped in after the check changes nothing; it stays open until ffmpeg has ended.
    auto const checked = fill("/proc/{}/fd/{}", ::getpid(), opened->first.get());
    auto const slot = context.transcodes.try_acquire();
    if (!slot)
        return write_response(std::move(connection), { "503 Service Unavailable", "text/plain", "Service Unavailable" },
            origin);
    core::ChildOptions options;
    options.standard_output = core::Output::Stream;
    options.standard_error = core::Output::Discard;
    auto child = core::ChildProcess::spawn(*ffmpeg, dlna_transcode_arguments(checked), options);
    if (!child)
        return write_response(std::move(connection), not_found(), origin);
    if (core::send_all(connection.get(), dlna_transcode_head(origin))) {
        core::relay_chunked(child->output_fd(), connection.get());
        (void)core::send_all(connection.get(), core::LAST_CHUNK);
    }
    child->close_output();
    (void)child->kill(SIGKILL);
    (void)child->wait();
    core::graceful_close(std::move(connection));
}

MediaItem const* find_item(std::vector<MediaItem> const& items, std::uint64_t id)
{
    // Ids are positions from 1 in the sorted library.
    if (id == 0 || id > items.size())
        return nullptr;
    return &items[id - 1];
}

} // namespace

std::vector<std::string> dlna_transcode_arguments(std::string const& path)
{
    return { "-hide_banner", "-loglevel", "error", "-i", media::ffmpeg_file_argument(path), "-map", "0:v:0?", "-map",
        "0:a:0?", "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-crf", "23", "-pix_fmt",
        "yuv420p", "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-f", "mp4", "-movflags",
        "frag_keyframe+empty_moov+default_base_moof", "pipe:1" };
}

void dlna_handle_http(core::Arrival arrival, std::shared_ptr<DlnaServerContext> context)
{
    auto connection = std::move(arrival.connection);
    auto& received = arrival.head;
    auto const until = arrival.accepted_at + DLNA_REQUEST_DEADLINE;
    auto const request = parse_dlna_request(received.head);
    auto const origin = dlna_allowed_origin(request.origin);
    if (!names_this_server(request.host, server_names_of(connection.get())))
        return write_response(std::move(connection), { "421 Misdirected Request", "text/plain", "Misdirected Request" },
            origin);
    auto const route = dlna_route(request.target);

    auto const snapshot = dlna_snapshot();
    auto const base = fill("http://{}:{}", context->lan_ip, context->port);
    switch (route.kind) {
    case DlnaRouteKind::Page:
        return write_response(std::move(connection),
            { "200 OK", "text/html; charset=utf-8", dlna_web_page(snapshot.name, snapshot.items) }, origin);
    case DlnaRouteKind::DeviceDescription:
        return write_response(std::move(connection),
            { "200 OK", "text/xml; charset=utf-8", dlna_device_description(snapshot.name, context->device_uuid) },
            origin);
    case DlnaRouteKind::CdsDescription:
        return write_response(std::move(connection),
            { "200 OK", "text/xml; charset=utf-8", std::string(DLNA_CDS_DESCRIPTION) }, origin);
    case DlnaRouteKind::Control: {
        std::optional<BrowseRequest> browse;
        if (request.content_length && *request.content_length <= DLNA_BODY_LIMIT && received.complete) {
            auto const body = read_body(connection.get(), std::move(received.rest),
                static_cast<std::size_t>(*request.content_length), until);
            browse = parse_browse_request(body);
        }
        return write_response(std::move(connection),
            { "200 OK", "text/xml; charset=utf-8", dlna_browse(snapshot.items, snapshot.name, browse, base) }, origin);
    }
    case DlnaRouteKind::Playlist:
        return write_response(std::move(connection),
            { "200 OK", "audio/x-mpegurl; charset=utf-8", dlna_m3u(snapshot.items, base) }, origin);
    case DlnaRouteKind::Media:
        if (auto const* item = find_item(snapshot.items, route.id))
            return serve_file(std::move(connection), *item, request, origin, snapshot.roots);
        break;
    case DlnaRouteKind::Transcode:
        if (auto const* item = find_item(snapshot.items, route.id))
            return serve_transcode(std::move(connection), *item, *context, origin, snapshot.roots);
        break;
    case DlnaRouteKind::NotFound:
        break;
    }
    write_response(std::move(connection), not_found(), origin);
}

void dlna_http_accept_loop(UniqueFd listener, std::shared_ptr<DlnaServerContext> context)
{
    core::GateHooks hooks;
    hooks.admit = [](sockaddr const* peer) { return is_lan_sender(peer); };
    hooks.serve = [context](core::Arrival arrival) { dlna_handle_http(std::move(arrival), context); };
    hooks.keep_running = [running = context->running] { return running->load(std::memory_order_acquire); };
    core::run_connection_gate(std::move(listener), DLNA_GATE, std::move(hooks));
}

} // namespace vone::lan
