// The folders that cloud-storage clients keep in sync on this computer, and the listing of their
// contents for the cloud screen. Only the local file system is read; no cloud service is reached.
#pragma once

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vone::tools {

struct CloudDrive {
    std::string id;
    std::string name;
    std::string provider;
    std::string icon;
    std::string path;
    std::string web_url;
    bool connected = false;
};
void to_json(core::OrderedJson& j, CloudDrive const& drive);

struct CloudEntry {
    std::string name;
    std::string path;
    bool is_dir = false;
    std::uint64_t size = 0;
    std::string ext;
    std::string modified;
};
void to_json(core::OrderedJson& j, CloudEntry const& entry);

// The four main providers always (connected or not), then the others whose folder exists. A folder
// found for one provider is not given to a later one.
std::vector<CloudDrive> list_cloud_drives();

// The folder's entries without hidden names, desktop.ini and thumbs.db: folders first, then by
// lower-cased name. Fails with "Impossible de lire le dossier : {}".
Result<std::vector<CloudEntry>> list_cloud_dir(std::string const& dir_path);

} // namespace vone::tools
