// The update manifest published on the maker's server, the version comparison, and the UpdateInfo
// record answered to the pages. Pure functions: no network here.
#pragma once

#include "core/json_decode.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::updater {

// "/updates/velmarix-suite.json" on the maker's host.
std::string manifest_url();
// The product page, answered as the download address when the manifest names no Linux installer.
std::string product_page_url();

struct VersionTriple {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    auto operator<=>(VersionTriple const&) const = default;
};

// Reads "major.minor.patch" leniently: a piece that is not a plain number counts 0. Never fails.
VersionTriple parse_version(std::string_view text);

struct UpdateWindowsLinks {
    std::string msi_url, exe_url, msi_sha256, exe_sha256;
};
struct UpdateMacosLinks {
    std::string dmg_url, dmg_sha256;
};
struct UpdateLinuxLinks {
    std::string appimage_url, appimage_sha256, deb_url, deb_sha256;
};

struct UpdateManifest {
    std::string version;
    std::string notes;
    std::string released_at;
    std::optional<UpdateWindowsLinks> windows;
    std::optional<UpdateMacosLinks> macos;
    std::optional<UpdateLinuxLinks> linux_links;
};

// The manifest in a response body, or nothing when the body is not a valid manifest (not one JSON
// value, a key twice in one object, "version" missing, a member of the wrong type).
std::optional<UpdateManifest> read_update_manifest(std::string_view body);

struct UpdateInfo {
    std::string current_version;
    std::string latest_version;
    bool update_available = false;
    std::string notes;
    std::string released_at;
    std::string download_url;
    bool online = false;
};
void to_json(core::OrderedJson& j, UpdateInfo const& info);

// The record answered when the manifest cannot be fetched or read.
UpdateInfo offline_update_info();
// The record answered for a manifest that was read.
UpdateInfo online_update_info(UpdateManifest const& manifest);

} // namespace vone::updater
