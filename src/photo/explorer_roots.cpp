/*
 * Builds the explorer's starting folders in a fixed order: XDG user folders, then cloud folders
 * from the OneDrive variable and the home folder, then disks. Every candidate passes through
 * push_explorer_root, which keeps only existing directories and drops a path already listed, so an
 * earlier entry wins over a later one for the same folder. disks_from_mounts parses mount-table
 * text only. mounted_disks reads /proc/self/mounts into it and adds sizes from statvfs.
 */
#include "explorer_roots.h"

#include "core/ascii_text.h"
#include "core/fill.h"
#include "core/opener.h"
#include "core/path_parts.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "core/user_dirs.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/statvfs.h>

namespace vone::photo {

namespace {

// File system types counted as disks; any other type is listed only when it is mounted at the
// root.
constexpr std::string_view PHYSICAL_FILE_SYSTEMS[] = { "ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "exfat", "ntfs",
    "ntfs3", "fuseblk", "f2fs", "zfs", "iso9660", "udf", "hfsplus" };
// A mount table larger than 4 MiB is ignored and yields no disks.
constexpr std::size_t MAX_MOUNTS_TEXT = 4 * 1024 * 1024;

bool is_directory(std::string const& path)
{
    // An empty path, or one holding NUL, is refused before stat, because the system would read
    // such a path cut short.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    auto const info = sys::stat(path);
    return info && S_ISDIR(info->st_mode);
}

// Mount tables write blanks, tabs, line feeds and backslashes as a backslash and three octal digits.
std::string unescape(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three more characters must follow, so a backslash near the end is copied as it stands.
        // For example, \040 becomes the byte 0×64 + 4×8 + 0 = 32.
        if (field[i] == '\\' && i + 3 < field.size()) {
            auto const digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::string trim(std::string_view text)
{
    // Blanks here are the space and the characters from tab through carriage return.
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

void to_json(core::OrderedJson& j, ExplorerRoot const& r)
{
    j = core::OrderedJson {
        { "id", r.id },
        { "label", r.label },
        { "kind", r.kind },
        { "path", r.path },
        { "totalBytes", r.total_bytes },
        { "availBytes", r.avail_bytes },
    };
}

void push_explorer_root(std::vector<ExplorerRoot>& roots, std::set<std::string>& seen, std::string id, std::string label,
    std::string kind, std::string const& folder, std::uint64_t total_bytes, std::uint64_t avail_bytes)
{
    if (!is_directory(folder))
        return;
    std::string path = core::to_lossy_utf8(folder);
    // The key is the lossy UTF-8 path in ASCII lower case, so /home/a/Photos and /home/a/photos
    // count as one folder and only the first pushed is kept.
    if (!seen.insert(core::ascii_lower(path)).second)
        return;
    roots.push_back(ExplorerRoot { std::move(id), std::move(label), std::move(kind), std::move(path), total_bytes, avail_bytes });
}

std::vector<MountedDisk> disks_from_mounts(std::string_view text)
{
    std::vector<MountedDisk> disks;
    std::vector<std::string> devices_seen;
    while (!text.empty()) {
        auto const end = text.find('\n');
        auto line = text.substr(0, end);
        // The last line may lack a line feed; npos then empties the remaining text and ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string_view> words;
        // Takes only the first three space-separated words, skipping runs of spaces: device, mount
        // point and file system type. Shorter lines are skipped below.
        for (std::size_t at = 0; at < line.size() && words.size() < 3;) {
            auto const space = std::min(line.find(' ', at), line.size());
            if (space > at)
                words.push_back(line.substr(at, space - at));
            at = space + 1;
        }
        if (words.size() < 3)
            continue;
        std::string const device = unescape(words[0]);
        std::string const mount_point = unescape(words[1]);
        bool const physical = std::find(std::begin(PHYSICAL_FILE_SYSTEMS), std::end(PHYSICAL_FILE_SYSTEMS), words[2])
            != std::end(PHYSICAL_FILE_SYSTEMS);
        // For example, tmpfs on /tmp is dropped, while the root file system is kept whatever its
        // type.
        if (!physical && mount_point != "/")
            continue;
        // A bind mount shows the same device again; the first mount stands for the disk.
        if (std::find(devices_seen.begin(), devices_seen.end(), device) != devices_seen.end())
            continue;
        devices_seen.push_back(device);
        auto const slash = device.rfind('/');
        // The name is the device's text after its last slash, so /dev/sda1 gives sda1; a device
        // without a slash keeps its whole text. Sizes stay 0 here and are filled by mounted_disks.
        disks.push_back(MountedDisk { slash == std::string::npos ? device : device.substr(slash + 1), mount_point, 0, 0 });
    }
    return disks;
}

std::vector<MountedDisk> mounted_disks()
{
    std::vector<MountedDisk> disks;
    auto fd = sys::open("/proc/self/mounts", O_RDONLY);
    if (!fd)
        return disks;
    auto text = sys::read_all(fd->get());
    // Any failure to open or read the table leaves the list empty.
    if (!text || text->size() > MAX_MOUNTS_TEXT)
        return disks;
    disks = disks_from_mounts(*text);
    for (auto& disk : disks) {
        struct statvfs info { };
        if (::statvfs(disk.mount_point.c_str(), &info) == 0) {
            // Both sizes are block counts times fragment size, widened to 64 bits before
            // multiplying; f_bavail counts space an unprivileged user may take. A failed statvfs
            // leaves both at 0.
            disk.total_bytes = std::uint64_t(info.f_blocks) * info.f_frsize;
            disk.avail_bytes = std::uint64_t(info.f_bavail) * info.f_frsize;
        }
    }
    return disks;
}

std::vector<ExplorerRoot> explorer_roots_with_disks(std::vector<MountedDisk> const& disks)
{
    std::vector<ExplorerRoot> roots;
    std::set<std::string> seen;
    struct UserCandidate {
        char const* id;
        char const* label;
        char const* key;
    };
    // Ids, French labels and XDG keys, pushed in this order, so Pictures comes first.
    static constexpr UserCandidate users[] = { { "pictures", "Images", "PICTURES" }, { "desktop", "Bureau", "DESKTOP" },
        { "downloads", "Téléchargements", "DOWNLOAD" }, { "documents", "Documents", "DOCUMENTS" } };
    for (auto const& user : users) {
        if (auto folder = core::xdg_user_dir(user.key))
            push_explorer_root(roots, seen, user.id, user.label, "user", *folder, 0, 0);
    }

    // The OneDrive variable is used only when it is valid UTF-8 and names a directory. The
    // home-folder OneDrive pushed next is dropped when it is the same folder.
    if (char const* onedrive = std::getenv("OneDrive"); onedrive && core::is_valid_utf8(onedrive) && is_directory(onedrive))
        push_explorer_root(roots, seen, "onedrive", "OneDrive", "cloud", onedrive, 0, 0);
    if (std::string const home = core::home_folder(); !home.empty()) {
        push_explorer_root(roots, seen, "onedrive", "OneDrive", "cloud", core::join_path(home, "OneDrive"), 0, 0);
        push_explorer_root(roots, seen, "gdrive", "Google Drive", "cloud", core::join_path(home, "Google Drive"), 0, 0);
        push_explorer_root(roots, seen, "dropbox", "Dropbox", "cloud", core::join_path(home, "Dropbox"), 0, 0);
        push_explorer_root(roots, seen, "icloud", "iCloud Drive", "cloud", core::join_path(home, "iCloudDrive"), 0, 0);
    }

    // The id follows the disk's place in the list, so disks skipped for an empty mount point still
    // use up a number.
    for (std::size_t number = 0; number < disks.size(); ++number) {
        auto const& disk = disks[number];
        std::string const mount = core::to_lossy_utf8(disk.mount_point);
        if (mount.empty())
            continue;
        std::string const name = trim(core::to_lossy_utf8(disk.name));
        std::string mount_text = mount;
        // Trailing separators are cut for the label only, so a mount at /media/usb/ named sdb1
        // shows as sdb1 (/media/usb).
        while (!mount_text.empty() && (mount_text.back() == '/' || mount_text.back() == '\\'))
            mount_text.pop_back();
        std::string label = name.empty() ? fill("Disque ({})", mount_text) : fill("{} ({})", name, mount_text);
        // The raw mount point goes to push_explorer_root, which checks it as a directory before
        // storing its lossy UTF-8 form.
        push_explorer_root(roots, seen, "drive_" + std::to_string(number), std::move(label), "drive", disk.mount_point,
            disk.total_bytes, disk.avail_bytes);
    }
    return roots;
}

std::vector<ExplorerRoot> photo_explorer_roots() { return explorer_roots_with_disks(mounted_disks()); }

bool open_photo_folder(std::string const& dir_path)
{
    if (dir_path.find('\0') != std::string::npos)
        return false;
    return core::open_with_system(dir_path);
}

} // namespace vone::photo
