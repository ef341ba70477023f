// The records of the transfer server that the pages and the phone see.
#pragma once

#include "core/json_decode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vone::lan {

// A file that the computer offers to the phone.
struct SharedFile {
    std::uint64_t id = 0; // 1-based position in the list the page gave
    std::string name;
    std::string path;
    std::uint64_t size = 0;
};

// A file that a phone sent.
struct ReceivedFile {
    std::string name;
    std::string path;
    std::uint64_t size = 0;
    std::string received_at; // local "%H:%M:%S"
};

struct QuickDropStatus {
    bool running = false;
    std::uint16_t port = 0;
    std::string local_ip;
    std::string pin;
    std::string pair_url;
    std::string inbox_dir;
    std::vector<SharedFile> shared_files;
    std::vector<ReceivedFile> received_files;
    std::string shared_note;
};

void to_json(core::OrderedJson& j, SharedFile const& file);
void to_json(core::OrderedJson& j, ReceivedFile const& file);
void to_json(core::OrderedJson& j, QuickDropStatus const& status);

} // namespace vone::lan
