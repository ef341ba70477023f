/*
 * Holds the transfer server's single shared state behind one mutex, together with the operations
 * that the commands and request threads perform on it. Each operation copies or swaps data under
 * quick_drop_state_lock, and does stat calls, PIN draws and folder lookups before or after the
 * lock where it can. Snapshots turn the state into the status shown on the desktop.
 * copy_for_request and replace_spent_pin let a request check its PIN and then replace it only if
 * no later start or request has changed it.
 */
#include "drop_state.h"

#include "drop_pin.h"
#include "drop_texts.h"

#include "core/local_ip.h"
#include "core/opener.h"
#include "core/path_parts.h"
#include "core/store.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "core/user_dirs.h"

#include <sys/stat.h>

namespace vone::lan {

namespace {

// The state starts stopped, with a flag that exists and is false rather than null, a drawn PIN and
// a created inbox folder.
QuickDropState make_first_state()
{
    QuickDropState state;
    state.pin = draw_pin(START_PIN_LOW, START_PIN_HIGH);
    state.inbox_dir = quick_drop_inbox_dir();
    state.running = std::make_shared<std::atomic<bool>>(false);
    return state;
}

std::string shared_name(std::string const& path)
{
    // Falls back to the default name when the path has no final name or that name is not valid
    // UTF-8.
    auto const name = core::final_name_of_path(path);
    if (!name || !core::is_valid_utf8(*name))
        return std::string(drop_texts::DEFAULT_SHARED_NAME);
    return *name;
}

} // namespace

std::mutex& quick_drop_state_lock()
{
    static std::mutex lock;
    return lock;
}

QuickDropState& quick_drop_state()
{
    // Built on the first call. C++ runs this initialization once, even with concurrent callers.
    static QuickDropState state = make_first_state();
    return state;
}

QuickDropStatus quick_drop_snapshot(QuickDropState const& state)
{
    QuickDropStatus status;
    // running is true only when a flag exists and is still set.
    status.running = state.running && state.running->load();
    status.port = state.port;
    status.local_ip = core::probe_local_ip();
    status.pin = state.pin;
    if (status.running)
        status.pair_url = "http://" + status.local_ip + ":" + std::to_string(state.port) + "/?pin=" + state.pin;
    status.inbox_dir = core::to_lossy_utf8(state.inbox_dir);
    status.shared_files = state.shared_files;
    status.received_files = state.received_files;
    status.shared_note = state.note;
    return status;
}

QuickDropStatus quick_drop_status()
{
    std::lock_guard lock(quick_drop_state_lock());
    return quick_drop_snapshot(quick_drop_state());
}

QuickDropStatus set_quick_drop_files(std::vector<std::string> const& paths)
{
    std::vector<SharedFile> files;
    // id counts every path, kept or skipped, so ids remain the 1-based positions in paths.
    std::uint64_t id = 0;
    for (auto const& path : paths) {
        ++id;
        auto const info = sys::stat(path);
        if (!info || !S_ISREG(info->st_mode))
            continue;
        auto const again = sys::stat(path);
        files.push_back({ id, shared_name(path), path, again ? static_cast<std::uint64_t>(again->st_size) : 0 });
    }
    // The files are collected before locking, so the stat calls never hold the state lock.
    std::lock_guard lock(quick_drop_state_lock());
    auto& state = quick_drop_state();
    state.shared_files = std::move(files);
    return quick_drop_snapshot(state);
}

std::string first_characters(std::string_view text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Returns the bytes before the lead byte of character count+1. With count 2, "aéb"
            // stops at "b" and gives "aé", which is three bytes.
            if (characters == count)
                return std::string(text.substr(0, i));
            ++characters;
        }
    }
    return std::string(text);
}

QuickDropStatus set_quick_drop_note(std::string_view note)
{
    // The note is truncated before the lock is taken.
    auto kept = first_characters(note, MAX_NOTE_CHARACTERS);
    std::lock_guard lock(quick_drop_state_lock());
    auto& state = quick_drop_state();
    state.note = std::move(kept);
    return quick_drop_snapshot(state);
}

std::string quick_drop_inbox_dir()
{
    auto const downloads = core::xdg_user_dir("DOWNLOAD");
    // A download folder that is unset or empty falls back to the application data folder.
    auto const parent = downloads && !downloads->empty() ? *downloads : core::app_data_dir();
    auto const folder = core::join_path(parent, drop_texts::INBOX_FOLDER);
    (void)sys::make_dirs(folder, 0777);
    return folder;
}

bool open_quick_drop_inbox()
{
    std::string folder;
    {
        std::lock_guard lock(quick_drop_state_lock());
        // Only the path is copied under the lock. Creating and opening the folder happen after it
        // is released.
        folder = quick_drop_state().inbox_dir;
    }
    (void)sys::make_dirs(folder, 0777);
    return core::open_with_system(core::to_lossy_utf8(folder));
}

QuickDropRequestCopy copy_for_request()
{
    std::lock_guard lock(quick_drop_state_lock());
    auto const& state = quick_drop_state();
    // The PIN is tagged with its start number and whether it is still the start's own PIN. This
    // lets replace_spent_pin tell later whether it is still in force.
    return { PinInForce { state.pin, state.starts, !state.pin_replaced }, state.inbox_dir, state.shared_files };
}

void replace_spent_pin(PinInForce const& spent)
{
    auto pin = draw_pin(STORM_PIN_LOW, STORM_PIN_HIGH);
    std::lock_guard lock(quick_drop_state_lock());
    auto& state = quick_drop_state();
    // A newer start, an earlier replacement or a different PIN each mean the state has moved on,
    // so nothing changes. This allows at most one replacement per start.
    if (state.starts != spent.start || state.pin_replaced || state.pin != spent.pin)
        return;
    state.pin = std::move(pin);
    state.pin_replaced = true;
}

void record_received_file(ReceivedFile file)
{
    std::lock_guard lock(quick_drop_state_lock());
    auto& received = quick_drop_state().received_files;
    // Inserting at the front keeps the list newest first. Anything beyond MAX_RECEIVED_FILES (80)
    // is then dropped from the end.
    received.insert(received.begin(), std::move(file));
    if (received.size() > MAX_RECEIVED_FILES)
        received.resize(MAX_RECEIVED_FILES);
}

std::string quick_drop_state_json()
{
    std::size_t received_count = 0;
    std::vector<SharedFile> shared;
    std::string note;
    {
        std::lock_guard lock(quick_drop_state_lock());
        auto const& state = quick_drop_state();
        received_count = state.received_files.size();
        shared = state.shared_files;
        note = state.note;
    }
    // A generic JSON object writes its keys in byte order, which is the order the phone page expects.
    core::Json files = core::Json::array();
    for (auto const& file : shared)
        files.push_back({ { "id", file.id }, { "name", file.name }, { "path", file.path }, { "size", file.size } });
    core::Json const reply { { "receivedCount", received_count }, { "sharedFiles", std::move(files) },
        { "sharedNote", std::move(note) } };
    // Compact output that leaves non-ASCII unescaped. Invalid UTF-8 in names or paths is replaced
    // instead of raising an error.
    return reply.dump(-1, ' ', false, core::Json::error_handler_t::replace);
}

} // namespace vone::lan
