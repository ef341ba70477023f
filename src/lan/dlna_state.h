// The LAN media server's control: its one process-wide state, and the start, status and stop that the
// lan_media_* commands run.
#pragma once

#include "media_library.h"

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vone::lan {

inline constexpr std::uint16_t DLNA_DEFAULT_PORT = 8096;

struct DlnaStatus {
    bool running = false;
    std::uint16_t port = DLNA_DEFAULT_PORT;
    std::string local_ip;
    std::string web_url;
    std::string m3u_url;
    std::string dlna_name;
    std::vector<std::string> folders;
    std::uint64_t item_count = 0;
    std::uint64_t video_count = 0;
    std::uint64_t audio_count = 0;
    std::uint64_t photo_count = 0;
};

void to_json(core::OrderedJson& json, DlnaStatus const& status);

// Scans the folders, replaces the library, folders and name, and, when the server is stopped, binds
// the listener (port 0 means 8096; a port that cannot be bound falls back to one the system chooses)
// and starts the SSDP responder and the accept loop. Started while running, only the library and
// name change. Error: "Impossible de démarrer le serveur réseau : {}".
Result<DlnaStatus> dlna_start(std::vector<std::string> const& folders, std::uint16_t port, std::string const& name);

DlnaStatus dlna_status();

// Clears the running flag: the accept loop closes its listener within one poll, the SSDP responder
// after its current receive. Library, folders, name and port stay.
DlnaStatus dlna_stop();

// What a request handler reads of the state: copies of the library, the name and the real paths of
// the shared folders, in which every file served must still lie.
struct DlnaSnapshot {
    std::vector<MediaItem> items;
    std::string name;
    std::vector<std::string> roots;
};
DlnaSnapshot dlna_snapshot();

} // namespace vone::lan
