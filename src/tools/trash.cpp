#include "trash.h"

#include "file_entry.h"
#include "texts.h"

#include "core/fill.h"
#include "core/sys.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace vone::tools {

namespace {

// Enough to find a free name beside thousands of items of the same name, and still bounded.
constexpr int MAX_NAME_ATTEMPTS = 10000;

Error trash_error(std::string const& description, int os_error = 0)
{
    return Error { fill(texts::TRASH_FAILED, description), os_error };
}

Error access_error(std::string const& path, int errnum)
{
    return trash_error(fill("could not access `{}`: {}", path, sys::error_to_string(errnum)), errnum);
}

struct TrashDir {
    std::string root;         // the folder holding files/ and info/
    std::string path_base;    // what the recorded Path is relative to; empty for an absolute Path
};

std::string home_data_dir()
{
    if (char const* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return data;
    char const* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// The device of the nearest folder on the way up that exists.
std::optional<dev_t> device_of_nearest(std::string path)
{
    for (int guard = 0; guard < 256 && !path.empty(); ++guard) {
        if (auto const info = sys::stat(path))
            return info->st_dev;
        auto parent = core::folder_of_path(path);
        if (!parent || parent->empty())
            break;
        path = *parent;
    }
    return std::nullopt;
}

// The highest folder above `folder` that still lies on the same device: the top of its volume.
std::string top_of_volume(std::string folder, dev_t device)
{
    while (folder != "/") {
        auto const parent = core::folder_of_path(folder).value_or("/");
        auto const info = sys::stat(parent.empty() ? "/" : parent);
        if (!info || info->st_dev != device)
            break;
        folder = parent.empty() ? "/" : parent;
    }
    return folder;
}

bool is_private_folder(std::string const& path, bool need_sticky)
{
    auto const info = sys::lstat(path);
    if (!info || !S_ISDIR(info->st_mode))
        return false;
    if (need_sticky)
        return (info->st_mode & S_ISVTX) != 0;
    return info->st_uid == ::getuid();
}

Result<void> make_trash_layout(std::string const& root)
{
    for (auto const* sub : { "/files", "/info" }) {
        if (auto made = sys::make_dirs(root + sub, 0700); !made)
            return made.error();
    }
    return {};
}

// The home trash when the item lies on the same device as the user's data folder; otherwise the
// trash at the top of the item's volume: $topdir/.Trash/$uid when the administrator prepared a
// sticky .Trash, else $topdir/.Trash-$uid. Items are never copied across devices.
Result<TrashDir> choose_trash(std::string const& item_folder, dev_t item_device, std::string const& shown_path)
{
    std::string const data = home_data_dir();
    if (device_of_nearest(data) == item_device) {
        TrashDir trash { data + "/Trash", {} };
        if (auto made = make_trash_layout(trash.root); !made)
            return trash_error(fill("could not create the trash folder `{}`: {}", trash.root, made.error().text),
                made.error().os_error);
        return trash;
    }

    std::string const top = top_of_volume(item_folder, item_device);
    std::string const top_prefix = top == "/" ? "" : top;
    std::string const uid = std::to_string(::getuid());
    std::string const shared = top_prefix + "/.Trash";
    if (is_private_folder(shared, true)) {
        TrashDir trash { shared + "/" + uid, top };
        ::mkdir(trash.root.c_str(), 0700);
        if (is_private_folder(trash.root, false) && make_trash_layout(trash.root))
            return trash;
    }
    TrashDir trash { top_prefix + "/.Trash-" + uid, top };
    ::mkdir(trash.root.c_str(), 0700);
    if (is_private_folder(trash.root, false) && make_trash_layout(trash.root))
        return trash;
    return trash_error(fill("no usable trash folder on the volume of `{}` (top folder `{}`)", shown_path, top));
}

std::string percent_encode(std::string_view path)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xf];
        }
    }
    return out;
}

std::string deletion_date(core::SystemTime now)
{
    std::time_t const seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Moves without replacing: the kernel refuses an existing target in the same step as the rename. A
// file system that cannot do that gets a check just before a plain rename.
int rename_no_replace(std::string const& from, std::string const& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    if (sys::lstat(to))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

Result<void> move_to_trash(std::string const& path, core::SystemTime now)
{
    if (path.empty())
        return access_error(path, ENOENT);
    std::string absolute = path;
    if (path.front() != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return access_error(path, errno);
        absolute = core::join_path(cwd, path);
    }
    auto const name = core::final_name_of_path(absolute);
    auto const parent = core::folder_of_path(absolute);
    if (!name || !parent || *name == ".")
        return trash_error(fill("`{}` names no item that can be moved to the trash", path));
    // The item's folder is resolved (links and "..") so that the recorded place is where it really
    // lies; the item itself is not followed, a link is trashed as the link.
    char resolved[PATH_MAX];
    if (!::realpath(parent->empty() ? "/" : parent->c_str(), resolved))
        return access_error(path, errno);
    std::string const folder = resolved;
    std::string const item = core::join_path(folder, *name);
    auto const info = sys::lstat(item);
    if (!info)
        return access_error(path, info.error().os_error);

    auto const trash = VONE_TRY(choose_trash(folder, info->st_dev, path));
    std::string recorded = item;
    if (!trash.path_base.empty() && trash.path_base != "/")
        recorded = item.substr(trash.path_base.size() + 1);
    else if (trash.path_base == "/")
        recorded = item.substr(1);
    std::string const record = "[Trash Info]\nPath=" + percent_encode(recorded) + "\nDeletionDate=" + deletion_date(now) + "\n";

    for (int attempt = 1; attempt <= MAX_NAME_ATTEMPTS; ++attempt) {
        std::string const trashed = attempt == 1 ? *name : *name + "." + std::to_string(attempt);
        std::string const info_path = trash.root + "/info/" + trashed + ".trashinfo";
        // The record is created first and exclusively: it reserves the name against another program
        // trashing an item of the same name at the same moment.
        auto fd = sys::open(info_path, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (!fd) {
            if (fd.error().os_error == EEXIST)
                continue;
            return trash_error(fill("could not write `{}`: {}", info_path, fd.error().text), fd.error().os_error);
        }
        if (auto written = sys::write_all(fd->get(), record); !written) {
            ::unlink(info_path.c_str());
            return trash_error(fill("could not write `{}`: {}", info_path, written.error().text), written.error().os_error);
        }
        fd->reset();
        int const moved = rename_no_replace(item, trash.root + "/files/" + trashed);
        if (moved == 0)
            return {};
        ::unlink(info_path.c_str());
        if (moved == EEXIST || moved == ENOTEMPTY)
            continue; // an item without its record already holds that name
        return trash_error(fill("could not move `{}` to `{}`: {}", path, trash.root, sys::error_to_string(moved)), moved);
    }
    return trash_error(fill("no free name for `{}` in `{}`", path, trash.root));
}

} // namespace vone::tools
