// The transfer server's one process-wide state, shared by its commands and its connection threads,
// and the operations on it. Every function here takes the state lock briefly and never holds it while
// taking the failure lock of the PIN table.
#pragma once

#include "drop_records.h"
#include "pin_failures.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vone::lan {

inline constexpr std::uint16_t DEFAULT_DROP_PORT = 8098;
inline constexpr std::size_t MAX_RECEIVED_FILES = 80;
inline constexpr std::size_t MAX_NOTE_CHARACTERS = 32000;

using RunningFlag = std::shared_ptr<std::atomic<bool>>;

struct QuickDropState {
    std::string pin;
    std::uint64_t starts = 0;     // starts so far: the number of the start that drew pin
    bool pin_replaced = false;    // pin is the long PIN drawn when the start's own PIN was spent
    std::string inbox_dir;
    std::vector<SharedFile> shared_files;
    std::vector<ReceivedFile> received_files; // newest first
    std::string note;
    RunningFlag running;
    std::uint16_t port = DEFAULT_DROP_PORT;
};

// The state lock and the state it guards, made on first use (six-digit PIN, inbox folder created).
std::mutex& quick_drop_state_lock();
QuickDropState& quick_drop_state();

// The status built from the state; the caller holds the state lock. The LAN address is probed anew.
QuickDropStatus quick_drop_snapshot(QuickDropState const& state);

// The body of drop_status.
QuickDropStatus quick_drop_status();

// Replaces the offered files: ids are the 1-based positions in paths, and a path that is not a
// readable regular file is left out without renumbering the others.
QuickDropStatus set_quick_drop_files(std::vector<std::string> const& paths);

// Replaces the note with the first MAX_NOTE_CHARACTERS characters of note (valid UTF-8).
QuickDropStatus set_quick_drop_note(std::string_view note);

// The first count Unicode characters of valid UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count);

// The inbox folder: "Velmarix Drop" in the user's download folder, read from the user-directories file
// at each call, else in the application data folder. It is created (failures are ignored).
std::string quick_drop_inbox_dir();

// The body of drop_open_inbox: creates the inbox folder again and hands it to the desktop's opener.
bool open_quick_drop_inbox();

// What a request needs from the state, copied before its PIN check.
struct QuickDropRequestCopy {
    PinInForce pin;
    std::string inbox_dir;
    std::vector<SharedFile> shared_files;
};
QuickDropRequestCopy copy_for_request();

// Replaces the start's own PIN, once its budget of wrong PINs is spent, by a long PIN that the Drop
// view shows at its next status. Nothing changes when spent is no longer the PIN in force (another
// request replaced it first, or the server was started again).
void replace_spent_pin(PinInForce const& spent);

// Puts a received file first in the received list, which keeps the newest MAX_RECEIVED_FILES.
void record_received_file(ReceivedFile file);

// The phone page's view of the state as JSON text with keys in byte order: receivedCount,
// sharedFiles, sharedNote. Built from a copy taken under the lock.
std::string quick_drop_state_json();

} // namespace vone::lan
