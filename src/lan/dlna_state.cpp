/*
 * Holds the one process-wide state of the LAN server and the calls that start, stop, report and
 * read it. dlna_start scans the folders and stores the library and name under the mutex. When the
 * server is not running, it binds a listener and starts the SSDP responder and the HTTP accept
 * loop on detached threads that share a new running flag, which s.running also points to.
 * dlna_stop clears that flag. dlna_snapshot copies items, name and roots under the same mutex for
 * each request, and every status is built from copies, with the address probed after unlocking.
 */
#include "dlna_state.h"

#include "device_identity.h"
#include "dlna_server.h"
#include "ssdp_responder.h"
#include "texts.h"

#include "documents/unicode_text.h"

#include "core/fill.h"
#include "core/http_socket.h"
#include "core/local_ip.h"

#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <thread>

namespace vone::lan {

namespace {

struct DlnaState {
    // Held across a whole start, including binding; mutex is held only briefly around field
    // access. When both are needed, start_mutex is taken first.
    std::mutex start_mutex;
    std::mutex mutex;
    std::vector<MediaItem> items;
    std::vector<std::string> roots; // real paths of the scanned shared folders
    std::vector<std::string> folders;
    std::string name { texts::DEFAULT_SERVER_NAME };
    // Each successful start replaces this pointer, and only after the old flag read false. Threads
    // of a stopped start therefore keep a flag that stays false.
    RunningFlag running = std::make_shared<std::atomic<bool>>(false);
    std::uint16_t port = DLNA_DEFAULT_PORT;
};

DlnaState& state()
{
    // The function-local static is built on the first call, and that initialisation is
    // thread-safe.
    static DlnaState the_state;
    return the_state;
}

// Builds the status from values copied under the lock; the address is probed outside it.
DlnaStatus status_of(bool running, std::uint16_t port, std::string name, std::vector<std::string> folders,
    std::vector<MediaItem> const& items)
{
    DlnaStatus status;
    status.running = running;
    status.port = port;
    status.dlna_name = std::move(name);
    status.folders = std::move(folders);
    status.item_count = items.size();
    // Kinds other than these three count only toward item_count.
    for (auto const& item : items) {
        if (item.kind == "video")
            ++status.video_count;
        else if (item.kind == "audio")
            ++status.audio_count;
        else if (item.kind == "photo")
            ++status.photo_count;
    }
    return status;
}

DlnaStatus with_urls(DlnaStatus status)
{
    status.local_ip = core::probe_local_ip();
    status.web_url = fill("http://{}:{}/", status.local_ip, status.port);
    status.m3u_url = fill("http://{}:{}/playlist.m3u", status.local_ip, status.port);
    return status;
}

DlnaStatus current_status()
{
    auto& s = state();
    std::unique_lock lock(s.mutex);
    // Name and folders are copied here, while the lock is still held.
    auto status = status_of(s.running->load(std::memory_order_acquire), s.port, s.name, s.folders, s.items);
    lock.unlock();
    return with_urls(std::move(status));
}

} // namespace

void to_json(core::OrderedJson& json, DlnaStatus const& status)
{
    json = core::OrderedJson { { "running", status.running }, { "port", status.port },
        { "localIp", status.local_ip }, { "webUrl", status.web_url }, { "m3uUrl", status.m3u_url },
        { "dlnaName", status.dlna_name }, { "folders", status.folders }, { "itemCount", status.item_count },
        { "videoCount", status.video_count }, { "audioCount", status.audio_count },
        { "photoCount", status.photo_count } };
}

Result<DlnaStatus> dlna_start(std::vector<std::string> const& folders, std::uint16_t port, std::string const& name)
{
    // The scan runs before any lock is taken, so a slow scan does not hold up status readers or
    // requests.
    auto library = dlna_scan_library(folders);
    // A port of 0 asks for the default port.
    std::uint16_t const wanted_port = port == 0 ? DLNA_DEFAULT_PORT : port;
    auto server_name = docs::trim_white_space(name);
    if (server_name.empty())
        server_name = std::string(texts::DEFAULT_SERVER_NAME);

    auto& s = state();
    // Starts run one at a time: two starts racing past the running test would otherwise both bind,
    // and the server of the first would keep a flag that no stop can reach.
    std::lock_guard start_lock(s.start_mutex);
    {
        std::lock_guard lock(s.mutex);
        s.items = std::move(library.items);
        s.roots = std::move(library.roots);
        s.folders = folders;
        s.name = std::move(server_name);
        // When already running, the status reports the port actually bound, not wanted_port.
        if (s.running->load(std::memory_order_acquire)) {
            // Running: the new library and name take effect at once; the port argument is ignored.
            auto status = status_of(true, s.port, s.name, s.folders, s.items);
            return with_urls(std::move(status));
        }
    }

    auto listener = core::listen_tcp("0.0.0.0", wanted_port, core::GATE_LISTEN_BACKLOG);
    if (!listener) {
        // If the wanted port cannot be bound, port 0 lets the system choose one. Only the second
        // failure is reported.
        listener = core::listen_tcp("0.0.0.0", 0, core::GATE_LISTEN_BACKLOG);
        if (!listener)
            return Error { fill(texts::SERVER_START_FAILED, listener.error().text), listener.error().os_error };
    }
    auto const read_port = core::local_port(listener->get());
    // The bound port is read back because after the fallback it is not known beforehand.
    auto const bound_port = read_port ? read_port.value() : wanted_port;
    // With O_NONBLOCK, accept calls on the listener return at once instead of waiting.
    if (int const flags = ::fcntl(listener->get(), F_GETFL); flags >= 0)
        ::fcntl(listener->get(), F_SETFL, flags | O_NONBLOCK);
    auto lan_ip = core::probe_local_ip();
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto context = std::make_shared<DlnaServerContext>(lan_ip, bound_port, dlna_device_uuid(), running);
    {
        std::lock_guard lock(s.mutex);
        s.port = bound_port;
        // The flag is published before the threads start, so a stop arriving now clears the flag
        // they run on.
        s.running = running;
    }
    try {
        // The detached threads hold their own shared_ptr copies of the flag and context, so
        // nothing they use is owned by this call.
        std::thread(ssdp_responder, lan_ip, bound_port, context->device_uuid, running).detach();
        std::thread(dlna_http_accept_loop, std::move(listener).value(), context).detach();
    } catch (std::system_error const&) {
        // Without its threads the server cannot run: it is reported stopped, and the listener closes.
        running->store(false, std::memory_order_release);
    }
    // The running flag is read again here, so a failed thread start is reported as stopped.
    return current_status();
}

DlnaStatus dlna_status() { return current_status(); }

DlnaStatus dlna_stop()
{
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        // The store is made under the lock so that it reaches the flag of the current start, not
        // one a racing start is replacing.
        s.running->store(false, std::memory_order_release);
    }
    return current_status();
}

DlnaSnapshot dlna_snapshot()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Each request gets its own copies, so a later start may replace the library while a file is
    // being served.
    return { s.items, s.name, s.roots };
}

} // namespace vone::lan
