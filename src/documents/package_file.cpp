#include "package_file.h"

#include "core/fill.h"
#include "core/sys.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vone::docs {

namespace {

constexpr int MAX_LINK_HOPS = 40;

std::string folder_of(std::string const& path)
{
    auto const slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at; the chain may end at a name that does not exist yet.
std::string resolve_links(std::string path)
{
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        auto const own = sys::lstat(path);
        if (!own || !S_ISLNK(own->st_mode))
            return path;
        char target[PATH_MAX];
        auto const length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return path;
        std::string const next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : folder_of(path) + "/" + next;
    }
    return path;
}

std::uint64_t size_of(std::string const& path)
{
    auto const st = sys::stat(path);
    return st ? static_cast<std::uint64_t>(st->st_size) : 0;
}

void sync_folder(std::string const& target)
{
    if (auto dir = sys::open(folder_of(target), O_RDONLY | O_DIRECTORY))
        (void)::fsync(dir->get());
}

} // namespace

Result<std::uint64_t> replace_file_contents(std::string const& path, std::string_view bytes, std::string_view create_failed)
{
    auto const created_failed = [&](Error const& error) { return Error { fill(create_failed, error.text), error.os_error }; };
    std::string const target = resolve_links(path);
    auto const existing = sys::stat(target);

    if (existing && !S_ISREG(existing->st_mode)) {
        // A device or a FIFO cannot be renamed over: the bytes go to it directly. The open does not
        // wait: a pipe that nothing reads is refused at once ("No such device or address") instead of
        // holding the caller for good; once open, writes wait for the reader as usual.
        auto fd = sys::open(target, O_WRONLY | O_TRUNC | O_NONBLOCK);
        if (!fd)
            return created_failed(fd.error());
        if (int const flags = ::fcntl(fd->get(), F_GETFL); flags < 0 || ::fcntl(fd->get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            return created_failed(sys::os_error(errno));
        VONE_TRY_VOID(sys::write_all(fd->get(), bytes));
        if (::close(fd->release()) != 0)
            return sys::os_error(errno);
        return size_of(path);
    }

    // Through the core's atomic replacement: readers never see a half-written package, and an
    // existing file keeps its permissions.
    sys::WriteStep failed_step = sys::WriteStep::Write;
    if (auto written = sys::write_file_atomic(target, bytes, 0666, sys::Durability::Fsync, sys::ExistingMode::Keep, &failed_step);
        !written) {
        if (failed_step == sys::WriteStep::Create)
            return created_failed(written.error());
        return std::move(written).error();
    }
    sync_folder(target);
    return size_of(path);
}

} // namespace vone::docs
