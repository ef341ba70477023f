/*
 * Finds the local sync folders of known cloud-storage clients and lists a folder's contents for
 * display. list_cloud_drives goes through the preset table in order. For each preset, first_folder
 * picks the first candidate that is an existing folder, checking the OneDrive environment variable
 * first for OneDrive, and push_cloud_drive records the drive. All presets share one list of
 * lower-cased paths, so a folder connects at most one drive. list_cloud_dir reads one folder
 * without following links and sorts folders before files, each group by lower-cased name.
 */
#include "cloud_drives.h"

#include "file_entry.h"
#include "texts.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/fill.h"
#include "core/local_time.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "core/user_dirs.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <initializer_list>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace vone::tools {

namespace {

using DirPtr = CHandle<DIR, ::closedir>;

// Always yields a drive row even when no folder is found, shown as not connected; WhenPresent
// yields one only when a candidate folder exists.
enum class Listed { Always, WhenPresent };

struct Candidate {
    // Home candidates are joined to the user's home folder; Literal ones are used exactly as
    // written.
    enum class Base { Home, Literal } base;
    std::string_view path;
};

struct Preset {
    std::string_view id;
    std::string_view name;
    std::string_view icon;
    std::string_view web_url;
    Listed listed;
    // Candidates are tried in order, and the first one that is a folder wins.
    std::initializer_list<Candidate> candidates;
};

constexpr auto HOME = Candidate::Base::Home;
constexpr auto LITERAL = Candidate::Base::Literal;

// The OneDrive variable is tested before these candidates. Drive-letter names are tested as the
// relative paths they are.
Preset const CLOUD_DRIVE_PRESETS[] = {
    { "onedrive", "OneDrive", "\u2601\uFE0F", "https://onedrive.live.com/", Listed::Always, { { HOME, "OneDrive" } } },
    { "gdrive", "Google Drive", "\U0001F4C1", "https://drive.google.com/", Listed::Always,
        { { HOME, "Google Drive" }, { HOME, "Mon Drive" }, { LITERAL, "G:\\Mon Drive" }, { LITERAL, "G:\\My Drive" },
            { LITERAL, "G:\\" } } },
    { "dropbox", "Dropbox", "\U0001F4E6", "https://www.dropbox.com/home", Listed::Always, { { HOME, "Dropbox" } } },
    { "icloud", "iCloud Drive", "\U0001F34F", "https://www.icloud.com/iclouddrive/", Listed::Always,
        { { HOME, "iCloudDrive" }, { HOME, "iCloud Drive" } } },
    { "nextcloud", "Nextcloud", "\U0001F535", "https://nextcloud.com/", Listed::WhenPresent, { { HOME, "Nextcloud" } } },
    { "protondrive", "Proton Drive", "\U0001F6E1\uFE0F", "https://drive.proton.me/", Listed::WhenPresent,
        { { HOME, "Proton Drive" } } },
    { "mega", "MEGA", "\U0001F534", "https://mega.nz/", Listed::WhenPresent, { { HOME, "MEGA" } } },
    { "pcloud", "pCloud Drive", "\U0001FA75", "https://my.pcloud.com/", Listed::WhenPresent, { { LITERAL, "P:\\" } } },
};

// stat follows links, so a link to a folder counts as a folder.
bool is_folder(std::string const& path)
{
    auto const info = sys::stat(path);
    return info && S_ISDIR(info->st_mode);
}

std::optional<std::string> onedrive_variable()
{
    // The variable is used only when it is set, is valid UTF-8 and names an existing folder;
    // otherwise the preset's candidates are tried.
    char const* value = std::getenv("OneDrive");
    if (!value || !core::is_valid_utf8(value) || !is_folder(value))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> first_folder(Preset const& preset, std::string const& home)
{
    if (preset.id == "onedrive") {
        if (auto folder = onedrive_variable())
            return folder;
    }
    for (auto const& candidate : preset.candidates) {
        std::string const path = candidate.base == HOME ? core::join_path(home, candidate.path) : std::string(candidate.path);
        if (is_folder(path))
            return path;
    }
    return std::nullopt;
}

void push_cloud_drive(std::vector<CloudDrive>& drives, std::vector<std::string>& used_keys, Preset const& preset,
    std::optional<std::string> const& folder)
{
    // provider is filled from the preset id, the same value as id.
    CloudDrive drive { std::string(preset.id), std::string(preset.name), std::string(preset.id),
        std::string(preset.icon), {}, std::string(preset.web_url), false };
    // A drive is connected only when its folder exists and no earlier drive has claimed the same
    // path. For example, if the OneDrive variable names the home Dropbox folder, the Dropbox row
    // is still listed, but with an empty path and not connected.
    if (folder && is_folder(*folder)) {
        std::string text = core::to_lossy_utf8(*folder);
        // Paths are compared without case for ASCII letters only.
        std::string key = core::ascii_lower(text);
        if (std::find(used_keys.begin(), used_keys.end(), key) == used_keys.end()) {
            used_keys.push_back(std::move(key));
            drive.path = std::move(text);
            drive.connected = true;
        }
    }
    drives.push_back(std::move(drive));
}

bool is_system_clutter(std::string_view name)
{
    // Both names are matched without ASCII case, so "Thumbs.db" is also dropped.
    auto const lower = core::ascii_lower(name);
    return lower == "desktop.ini" || lower == "thumbs.db";
}

} // namespace

void to_json(core::OrderedJson& j, CloudDrive const& drive)
{
    j = { { "id", drive.id }, { "name", drive.name }, { "provider", drive.provider }, { "icon", drive.icon },
        { "path", drive.path }, { "webUrl", drive.web_url }, { "connected", drive.connected } };
}

void to_json(core::OrderedJson& j, CloudEntry const& entry)
{
    j = { { "name", entry.name }, { "path", entry.path }, { "isDir", entry.is_dir }, { "size", entry.size },
        { "ext", entry.ext }, { "modified", entry.modified } };
}

std::vector<CloudDrive> list_cloud_drives()
{
    std::string const home = core::home_folder();
    std::vector<CloudDrive> drives;
    std::vector<std::string> used_keys;
    for (auto const& preset : CLOUD_DRIVE_PRESETS) {
        auto const folder = first_folder(preset, home);
        // Always presets are pushed even without a folder and end up not connected.
        if (preset.listed == Listed::Always || folder)
            push_cloud_drive(drives, used_keys, preset, folder);
    }
    return drives;
}

Result<std::vector<CloudEntry>> list_cloud_dir(std::string const& dir_path)
{
    DirPtr dir(::opendir(dir_path.c_str()));
    if (!dir)
        return Error { fill(texts::CLOUD_DIR_UNREADABLE, sys::error_to_string(errno)), errno };

    struct Sortable {
        std::string key;
        CloudEntry entry;
    };
    std::vector<Sortable> found;
    while (auto const* item = ::readdir(dir.get())) {
        std::string_view const raw_name = item->d_name;
        // The shown name is made valid UTF-8, while the raw bytes are kept for the path join so
        // the entry can still be reached.
        std::string name = core::to_lossy_utf8(raw_name);
        // Names starting with a dot count as hidden, and this also drops "." and "..".
        if (name.starts_with('.') || is_system_clutter(name))
            continue;
        std::string const full = core::join_path(dir_path, raw_name);
        CloudEntry entry { name, core::to_lossy_utf8(full), false, 0, {}, {} };
        // lstat does not follow links, so a link to a folder is listed as a file with the link's
        // own size. When lstat fails, the entry stays a file of size 0 with no date.
        if (auto const info = sys::lstat(full)) {
            entry.is_dir = S_ISDIR(info->st_mode);
            entry.size = entry.is_dir ? 0 : static_cast<std::uint64_t>(info->st_size);
            entry.modified = core::local_time_label(info->st_mtime);
        }
        // Folders get no extension.
        if (!entry.is_dir)
            entry.ext = core::name_extension(raw_name).value_or(std::string());
        found.push_back({ core::unicode_lower(name), std::move(entry) });
    }
    // Folders come before files, then entries sort by lower-cased name; the stable sort keeps
    // readdir order for equal keys.
    std::stable_sort(found.begin(), found.end(), [](Sortable const& a, Sortable const& b) {
        if (a.entry.is_dir != b.entry.is_dir)
            return a.entry.is_dir;
        return a.key < b.key;
    });
    std::vector<CloudEntry> entries;
    entries.reserve(found.size());
    for (auto& item : found)
        entries.push_back(std::move(item.entry));
    return entries;
}

} // namespace vone::tools
