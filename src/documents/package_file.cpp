#include "package_file.h"

#include "core/fill.h"
#include "core/sys.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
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

std::string temporary_name(std::string const& target)
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(generator() & 0xffffffffffffULL));
    auto const slash = target.rfind('/');
    std::string const name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string const dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return dir + "." + name + suffix;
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
        // A device or a FIFO cannot be renamed over: the bytes go to it directly.
        auto fd = sys::open(target, O_WRONLY | O_TRUNC);
        if (!fd)
            return created_failed(fd.error());
        VONE_TRY_VOID(sys::write_all(fd->get(), bytes));
        if (::close(fd->release()) != 0)
            return sys::os_error(errno);
        return size_of(path);
    }

    std::string const temporary = temporary_name(target);
    // A new file gets 0666 less the umask, as a plain creation would; an existing one keeps its bits.
    auto fd = sys::open(temporary, O_WRONLY | O_CREAT | O_EXCL, existing ? 0600 : 0666);
    if (!fd)
        return created_failed(fd.error());
    auto const fail = [&](int errnum) -> Result<std::uint64_t> {
        ::unlink(temporary.c_str());
        return sys::os_error(errnum);
    };
    if (existing && ::fchmod(fd->get(), existing->st_mode & 07777) != 0)
        return fail(errno);
    if (auto written = sys::write_all(fd->get(), bytes); !written)
        return fail(written.error().os_error);
    if (::fsync(fd->get()) != 0)
        return fail(errno);
    if (::close(fd.value().release()) != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    sync_folder(target);
    return size_of(path);
}

} // namespace vone::docs
