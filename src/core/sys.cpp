#include "sys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace vone::sys {

std::string describe_errno(int errnum)
{
    // GTK sets the user's locale, under which strerror speaks French; the system's texts that the
    // pages show stay the system's own English words, as in every other reply.
    static locale_t const c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c_locale) {
        char buffer[256];
        return strerror_r(errnum, buffer, sizeof buffer);
    }
    return ::strerror_l(errnum, c_locale);
}

std::string error_to_string(int errnum) { return describe_errno(errnum) + " (os error " + std::to_string(errnum) + ")"; }

Error os_error(int errnum) { return Error { error_to_string(errnum), errnum }; }

namespace {

// The system reads a path up to its first NUL byte: a path holding one would reach a shorter name
// than the one given, so it names no file at all.
bool holds_nul(std::string const& path) { return path.find('\0') != std::string::npos; }

} // namespace

Result<UniqueFd> open(std::string const& path, int flags, mode_t mode)
{
    if (holds_nul(path))
        return os_error(ENOENT);
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return os_error(errno);
    return UniqueFd(fd);
}

Result<struct stat> stat(std::string const& path)
{
    struct stat st { };
    if (holds_nul(path))
        return os_error(ENOENT);
    if (::stat(path.c_str(), &st) != 0)
        return os_error(errno);
    return st;
}

Result<struct stat> lstat(std::string const& path)
{
    struct stat st { };
    if (holds_nul(path))
        return os_error(ENOENT);
    if (::lstat(path.c_str(), &st) != 0)
        return os_error(errno);
    return st;
}

Result<std::string> read_all(int fd)
{
    std::string out;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return os_error(errno);
        }
        if (n == 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

Result<std::string> read_file(std::string const& path)
{
    auto fd = VONE_TRY(open(path, O_RDONLY));
    return read_all(fd.get());
}

Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Result<UniqueFd> open_regular_file(std::string const& path)
{
    auto fd = VONE_TRY(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0)
        return os_error(errno);
    if (S_ISDIR(st.st_mode))
        return os_error(EISDIR);
    if (!S_ISREG(st.st_mode))
        return os_error(ENOENT);
    return fd;
}

Result<struct stat> stat_regular_file(std::string const& path)
{
    auto const st = VONE_TRY(stat(path));
    if (S_ISDIR(st.st_mode))
        return os_error(EISDIR);
    if (!S_ISREG(st.st_mode))
        return os_error(ENOENT);
    return st;
}

bool names_special_file(std::string const& path)
{
    auto const st = stat(path);
    return st && !S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode);
}

Result<std::string> read_regular_file(std::string const& path, std::uint64_t max_bytes)
{
    auto fd = VONE_TRY(open_regular_file(path));
    std::string out;
    struct stat st { };
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
        if (static_cast<std::uint64_t>(st.st_size) > max_bytes)
            return os_error(EFBIG);
        out.reserve(static_cast<std::size_t>(st.st_size));
    }
    // The size is checked again while reading: a file that grows meanwhile still stops at the limit.
    char buffer[65536];
    for (;;) {
        ssize_t const n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return os_error(errno);
        }
        if (n == 0)
            return out;
        if (out.size() + static_cast<std::size_t>(n) > max_bytes)
            return os_error(EFBIG);
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

namespace {

std::string temporary_sibling(std::string const& path)
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
        static_cast<unsigned long long>(generator() & 0xffffffffffffULL));
    auto const slash = path.rfind('/');
    std::string const dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string const name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + suffix;
}

} // namespace

Result<void> write_file_atomic(std::string const& path, std::string_view bytes, mode_t mode, Durability durability,
    ExistingMode existing, WriteStep* failed_step)
{
    auto fail_at = [&](WriteStep step, Error error) -> Result<void> {
        if (failed_step)
            *failed_step = step;
        return error;
    };
    if (holds_nul(path))
        return fail_at(WriteStep::Create, os_error(ENOENT));
    // The replaced file's permissions and owner are read before anything is written, so that a
    // private file or a script does not come back with the default mode.
    struct stat former { };
    bool const keep = existing == ExistingMode::Keep && ::stat(path.c_str(), &former) == 0 && S_ISREG(former.st_mode);

    std::string const temporary = temporary_sibling(path);
    auto fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL, keep ? 0600 : mode);
    if (!fd)
        return fail_at(WriteStep::Create, std::move(fd).error());
    auto failed = [&](int errnum) -> Result<void> {
        ::unlink(temporary.c_str());
        return fail_at(WriteStep::Write, os_error(errnum));
    };
    if (keep) {
        // The owner can only be kept where the process may give the file away (as root, or to a group
        // it belongs to); elsewhere the new file stays the writer's own. The mode is set after the
        // owner, since changing the owner clears the set-user and set-group bits.
        (void)::fchown(fd->get(), former.st_uid, former.st_gid);
        if (::fchmod(fd->get(), former.st_mode & 07777) != 0)
            return failed(errno);
    }
    if (auto written = write_all(fd->get(), bytes); !written)
        return failed(written.error().os_error);
    if (durability == Durability::Fsync && ::fsync(fd->get()) != 0)
        return failed(errno);
    if (::close(fd->release()) != 0)
        return failed(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return failed(errno);
    return {};
}

bool is_atomic_write_temporary(std::string_view name)
{
    // "." + name + "." + 12 hexadecimal digits + ".tmp", the name at least one character long.
    constexpr std::size_t SUFFIX = 1 + 12 + 4;
    if (name.size() < 1 + 1 + SUFFIX || name.front() != '.' || !name.ends_with(".tmp"))
        return false;
    std::string_view const digits = name.substr(name.size() - 4 - 12, 12);
    if (name[name.size() - SUFFIX] != '.')
        return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void remove_stale_temporaries(std::string const& folder, long min_age_seconds)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    time_t const now = ::time(nullptr);
    while (auto const* entry = ::readdir(dir)) {
        std::string_view const name = entry->d_name;
        if (!is_atomic_write_temporary(name))
            continue;
        struct stat st { };
        // Only regular files of this user: a link or a folder of that name is not ours to remove.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        if (now - st.st_mtime >= min_age_seconds)
            stale.emplace_back(name);
    }
    for (auto const& name : stale)
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    ::closedir(dir);
}

Result<void> make_dirs(std::string const& path, mode_t mode)
{
    if (path.empty() || holds_nul(path))
        return os_error(ENOENT);
    std::string partial;
    partial.reserve(path.size());
    size_t position = 0;
    while (position <= path.size()) {
        size_t next = path.find('/', position);
        if (next == std::string::npos)
            next = path.size();
        partial.assign(path, 0, next);
        position = next + 1;
        if (partial.empty() || partial == "." || partial == "..")
            continue;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return os_error(errno);
    }
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return os_error(errno);
    if (!S_ISDIR(st.st_mode))
        return os_error(ENOTDIR);
    return {};
}

} // namespace vone::sys
