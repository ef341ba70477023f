/*
 * Serves one request on a phone connection: it takes the head already received, refuses a Host
 * that does not name this server and a state-changing request carrying another site's Origin,
 * judges the PIN, then runs one route and writes one answer. The routes work on a copy of the
 * shared state taken for this request, so the PIN, inbox and shared files stay fixed while it is
 * served. Uploads are streamed into a new inbox file and recorded, notes are stored, downloads
 * stream a shared file, and the page and the state are written whole.
 */
#include "drop_handler.h"

#include "drop_pages.h"
#include "drop_request.h"
#include "drop_state.h"
#include "drop_texts.h"
#include "host_check.h"
#include "pin_failures.h"
#include "upload_naming.h"

#include "core/body_reader.h"
#include "core/http_socket.h"
#include "core/path_parts.h"
#include "core/query_decode.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

namespace vone::lan {

namespace {

constexpr std::string_view JSON_TYPE = "application/json; charset=utf-8";
constexpr std::string_view HTML_TYPE = "text/html; charset=utf-8";

// Whole seconds since the Unix epoch; serve_upload takes one reading and gives it to both
// sanitize_upload_name and create_inbox_file.
std::int64_t unix_seconds_now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Time of day as HH:MM:SS for the received-file record; if the local time cannot be converted or
// formatted, the record gets an empty string. Sixteen bytes hold the eight characters and the
// terminator.
std::string local_clock_time()
{
    auto const now = std::time(nullptr);
    std::tm local {};
    char text[16] = {};
    if (::localtime_r(&now, &local) == nullptr || std::strftime(text, sizeof text, "%H:%M:%S", &local) == 0)
        return "";
    return text;
}

// Gives every blocking receive and send on this connection a 30-second limit, so a phone that
// stalls cannot hold the handler indefinitely.
void set_timeouts(int socket)
{
    timeval const limit { 30, 0 };
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// The parsed request with body_start, the body bytes that arrived in the same reads as the head.
struct Incoming {
    DropRequest request;
    std::string body_start;
};

Result<Incoming> read_request(core::ReceivedHead const& received)
{
    // An incomplete head that reached DROP_HEAD_LIMIT (65536 bytes) is reported as too large; a
    // shorter incomplete head is reported as a closed connection.
    if (!received.complete) {
        if (received.head.size() >= DROP_HEAD_LIMIT)
            return Error { std::string(drop_texts::HEAD_TOO_LARGE) };
        return Error { std::string(drop_texts::CONNECTION_CLOSED) };
    }
    return Incoming { parse_drop_request(received.head), received.rest };
}

Result<void> serve_upload(int socket, Incoming const& incoming, std::string const& inbox)
{
    auto const length = incoming.request.content_length;
    // An empty body is refused, as is one above MAX_UPLOAD_BYTES (1073741824 bytes), before any
    // file is created.
    if (length == 0 || length > MAX_UPLOAD_BYTES)
        return write_quick_drop_response(socket, "400 Bad Request", JSON_TYPE, drop_texts::BAD_UPLOAD_SIZE);
    // Without a name parameter the default upload name is used; the name actually recorded is read
    // back from the created path below.
    auto const raw = core::query_param(incoming.request.target, "name").value_or(std::string(drop_texts::DEFAULT_UPLOAD_NAME));
    auto const now = unix_seconds_now();
    auto const name = sanitize_upload_name(raw, now);
    (void)sys::make_dirs(inbox, 0777);
    auto target = VONE_TRY(create_inbox_file(inbox, name, now));

    std::uint64_t written = 0;
    // Only the first length bytes of body_start belong to this body. Example: length 100000 with
    // 4000 bytes already received writes those 4000 now and leaves the reader 96000.
    auto const first = std::string_view(incoming.body_start).substr(0, static_cast<std::size_t>(length));
    VONE_TRY_VOID(sys::write_all(target.file.get(), first));
    written += first.size();
    std::vector<char> buffer(DROP_COPY_BUFFER);
    // A body that falls below the minimum rate is cut like a failed read: the partial file stays.
    core::BodyReader body(socket, length - written);
    while (written < length) {
        auto const got = VONE_TRY(body.read_some(buffer.data(), buffer.size()));
        if (got == 0)
            break; // the phone stopped sending: what arrived is kept
        VONE_TRY_VOID(sys::write_all(target.file.get(), std::string_view(buffer.data(), got)));
        written += got;
    }
    // Closing the file before recording it means the record names a file whose writes are
    // finished.
    target.file.reset();

    ReceivedFile received;
    received.name = core::final_name_of_path(target.path).value_or(name);
    received.path = core::to_lossy_utf8(target.path);
    received.size = written;
    received.received_at = local_clock_time();
    // The reply's size is the bytes written, below the announced length when the phone stopped
    // early; replace turns invalid UTF-8 in the name into replacement characters instead of
    // throwing.
    core::OrderedJson const reply { { "name", received.name }, { "ok", true }, { "size", written } };
    record_received_file(std::move(received));
    return write_quick_drop_response(socket, "200 OK", JSON_TYPE,
        reply.dump(-1, ' ', false, core::OrderedJson::error_handler_t::replace));
}

Result<void> serve_note(int socket, Incoming const& incoming)
{
    auto const length = incoming.request.content_length;
    // Unlike uploads, an empty note is accepted and stored as empty text; 40000 bytes, above
    // 32768, get 413 without the body being read.
    if (length > MAX_NOTE_BYTES)
        return write_quick_drop_response(socket, "413 Payload Too Large", "text/plain", drop_texts::NOTE_TOO_LONG);
    auto body = incoming.body_start.substr(0, static_cast<std::size_t>(length));
    char buffer[NOTE_READ];
    core::BodyReader reader(socket, length - body.size());
    while (body.size() < length) {
        auto const got = VONE_TRY(reader.read_some(buffer, sizeof buffer));
        if (got == 0)
            break;
        body.append(buffer, got);
    }
    (void)set_quick_drop_note(core::to_lossy_utf8(body));
    return write_quick_drop_response(socket, "200 OK", JSON_TYPE, drop_texts::NOTE_STORED);
}

Result<void> serve_download(int socket, std::string_view id_text, std::vector<SharedFile> const& shared)
{
    // Id 0 is refused even if an entry carries it, since shared ids start at 1.
    auto const id = parse_drop_number(id_text);
    auto const entry = std::find_if(shared.begin(), shared.end(), [&](SharedFile const& f) { return f.id == id; });
    if (id == 0 || entry == shared.end())
        return write_quick_drop_response(socket, "404 Not Found", "text/plain", drop_texts::UNKNOWN_FILE);
    // A file that cannot be opened ends the request before anything is sent, so the caller sees a
    // failure.
    auto const file = VONE_TRY(sys::open_regular_file(entry->path));
    struct stat info {};
    // If fstat fails the size is taken as 0: the head announces an empty body and the copy loop
    // never runs.
    std::uint64_t const size = ::fstat(file.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    VONE_TRY_VOID(core::send_all(socket, drop_download_head(size, download_file_name(entry->name)),
        size > 0 ? core::More::Yes : core::More::No));

    // Never more than the head announced: a file that grew meanwhile is sent as it was.
    std::vector<char> buffer(DROP_COPY_BUFFER);
    std::uint64_t sent = 0;
    while (sent < size) {
        // Each read asks for at most the bytes still announced; a 100000-byte file is read as
        // 65536 then 34464.
        auto const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - sent, buffer.size()));
        auto const got = ::read(file.get(), buffer.data(), wanted);
        // An interrupted read is retried; an end of file before size bytes, from a file that
        // shrank, stops the copy short.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return sys::os_error(errno);
        if (got == 0)
            break;
        // A send that fails ends the copy.
        if (!core::send_all(socket, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            break;
        sent += static_cast<std::uint64_t>(got);
    }
    return {};
}

// Judges the request's PIN. Once the start's PIN has had its budget of wrong PINs, it is replaced
// first and the request is judged against the new one.
PinVerdict judge_pin(std::string const& address, std::optional<std::string> const& given, QuickDropRequestCopy& copy)
{
    auto const view = given ? std::optional<std::string_view>(*given) : std::nullopt;
    auto verdict = quick_drop_pin_failures().check(address, view, copy.pin);
    if (verdict != PinVerdict::Spent)
        return verdict;
    // Spent means the current PIN used up its budget: replace_spent_pin receives it, and the copy
    // is retaken so the routes see the new PIN together with the current inbox and files.
    replace_spent_pin(copy.pin);
    copy = copy_for_request();
    verdict = quick_drop_pin_failures().check(address, view, copy.pin);
    // A second Spent against the fresh PIN becomes Refused, which leads to the PIN page.
    return verdict == PinVerdict::Spent ? PinVerdict::Refused : verdict;
}

} // namespace

Result<void> write_quick_drop_response(int socket, std::string_view status, std::string_view content_type,
    std::string_view body)
{
    // More::Yes tells send_all a body follows the head; with an empty body the second send has
    // nothing to send.
    VONE_TRY_VOID(core::send_all(socket, drop_response_head(status, content_type, body.size()),
        body.empty() ? core::More::No : core::More::Yes));
    return core::send_all(socket, body);
}

Result<void> handle_quick_drop_request(int socket, core::ReceivedHead const& received,
    std::string const& client_address)
{
    // Timeouts are set first so every read and send below is bounded.
    set_timeouts(socket);
    auto const incoming = VONE_TRY(read_request(received));
    auto const& request = incoming.request;
    auto const names = server_names_of(socket);
    if (!names_this_server(request.host, names))
        return write_quick_drop_response(socket, "421 Misdirected Request", "text/plain", drop_texts::MISDIRECTED);
    // A page of another site may send a form or a script's request here, with the PIN if it knows it.
    bool const changes_state = request.method != "GET" && request.method != "HEAD";
    // A request without an Origin header passes; GET and HEAD are not checked, and they reach only
    // the page, state and download routes.
    if (changes_state && request.origin && !is_own_origin(*request.origin, names))
        return write_quick_drop_response(socket, "403 Forbidden", "text/plain", drop_texts::FOREIGN_ORIGIN);

    // The copy is taken before judging because judge_pin may replace it along with the PIN.
    auto copy = copy_for_request();
    auto const given = core::query_param(request.target, "pin");
    auto const verdict = judge_pin(client_address, given, copy);
    // A locked-out address gets 429; any other verdict except Accepted gets the PIN form with 403.
    if (verdict == PinVerdict::LockedOut) {
        return write_quick_drop_response(socket, "429 Too Many Requests", "text/plain; charset=utf-8",
            drop_texts::LOCKED_OUT);
    }
    if (verdict != PinVerdict::Accepted)
        return write_quick_drop_response(socket, "403 Forbidden", HTML_TYPE, PIN_PAGE);

    // Routes match method and path exactly, so a HEAD, or a known path with another method, ends
    // at 404.
    static constexpr std::string_view DOWNLOAD_PREFIX = "/download/";
    if (request.method == "POST" && request.path == "/upload")
        return serve_upload(socket, incoming, copy.inbox_dir);
    if (request.method == "POST" && request.path == "/api/note")
        return serve_note(socket, incoming);
    if (request.method == "GET" && request.path == "/")
        return write_quick_drop_response(socket, "200 OK", HTML_TYPE, render_quick_drop_page(given.value_or("")));
    if (request.method == "GET" && request.path == "/api/state")
        return write_quick_drop_response(socket, "200 OK", JSON_TYPE, quick_drop_state_json());
    if (request.method == "GET" && request.path.starts_with(DOWNLOAD_PREFIX))
        return serve_download(socket, std::string_view(request.path).substr(DOWNLOAD_PREFIX.size()), copy.shared_files);
    return write_quick_drop_response(socket, "404 Not Found", "text/plain", drop_texts::NOT_FOUND);
}

} // namespace vone::lan
