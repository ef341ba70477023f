#include "sys.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <cstdio>
#include <random>
#include <unistd.h>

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

Result<UniqueFd> open(std::string const& path, int flags, mode_t mode)
{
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
    if (::stat(path.c_str(), &st) != 0)
        return os_error(errno);
    return st;
}

Result<struct stat> lstat(std::string const& path)
{
    struct stat st { };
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

Result<void> write_file_atomic(std::string const& path, std::string_view bytes, mode_t mode, Durability durability)
{
    std::string const temporary = temporary_sibling(path);
    auto fd = VONE_TRY(open(temporary, O_WRONLY | O_CREAT | O_EXCL, mode));
    auto failed = [&](int errnum) -> Result<void> {
        ::unlink(temporary.c_str());
        return os_error(errnum);
    };
    if (auto written = write_all(fd.get(), bytes); !written)
        return failed(written.error().os_error);
    if (durability == Durability::Fsync && ::fsync(fd.get()) != 0)
        return failed(errno);
    if (::close(fd.release()) != 0)
        return failed(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return failed(errno);
    return {};
}

Result<void> make_dirs(std::string const& path, mode_t mode)
{
    if (path.empty())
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
