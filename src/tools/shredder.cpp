#include "shredder.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/fill.h"
#include "core/path_parts.h"
#include "core/sys.h"
#include "texts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/rand.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vone::tools {

namespace {

constexpr std::size_t CHUNK_SIZE = 65536;

Error text_error(std::string_view text) { return Error { std::string(text) }; }

// The folder that holds the file: "." for a bare name, "/" for a file at the root.
std::string parent_of(std::string const& path)
{
    auto const slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(std::string const& path)
{
    auto const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its folders resolved (symbolic links, "." and ".."), so that the guard also sees
// where a relative path or a parent reference really leads.
std::optional<std::string> resolved_path(std::string const& path)
{
    CHandle<char, std::free> folder(::realpath(parent_of(path).c_str(), nullptr));
    if (!folder)
        return std::nullopt;
    std::string resolved(folder.get());
    if (resolved != "/")
        resolved += '/';
    return resolved + name_of(path);
}

Result<void> write_pass(int fd, off_t length, std::vector<unsigned char>& buffer, int fill_byte)
{
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return sys::os_error(errno);
    auto remaining = static_cast<std::uint64_t>(length);
    while (remaining > 0) {
        std::size_t const chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, CHUNK_SIZE));
        if (fill_byte >= 0)
            std::fill_n(buffer.begin(), chunk, static_cast<unsigned char>(fill_byte));
        else if (RAND_bytes(buffer.data(), static_cast<int>(chunk)) != 1)
            return sys::os_error(EIO);
        VONE_TRY_VOID(sys::write_all(fd, std::string_view(reinterpret_cast<char const*>(buffer.data()), chunk)));
        remaining -= chunk;
    }
    // A pass that never reached the disk leaves the old contents readable there: the user is told
    // rather than shown a success.
    if (::fsync(fd) != 0)
        return sys::os_error(errno);
    return {};
}

std::string random_name()
{
    std::array<unsigned char, 6> random {};
    RAND_bytes(random.data(), static_cast<int>(random.size()));
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (auto byte : random) {
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0xF];
    }
    return fill(".shred_{}.tmp", hex);
}

} // namespace

bool is_system_path(std::string_view path)
{
    std::string const lower = core::ascii_lower(path);
    std::string backslashed = lower;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    if (backslashed.find("\\windows\\") != std::string::npos || backslashed.find("\\program files") != std::string::npos)
        return true;
    std::string_view const text = lower;
    return text.starts_with("/usr/") || text.starts_with("/bin/") || text.starts_with("/etc/")
        || text.starts_with("/system/");
}

Result<void> shred_file(std::string const& path)
{
    auto const target = sys::stat(path);
    if (!target)
        return text_error(texts::SHRED_NOT_FOUND);
    // A symbolic link is refused: following it would destroy a file elsewhere, possibly outside every
    // folder the user looked at, while only the link's own path was checked.
    auto const link = sys::lstat(path);
    if (!S_ISREG(target->st_mode) || !link || !S_ISREG(link->st_mode))
        return text_error(texts::SHRED_NOT_A_FILE);
    // A file with other names shares its contents with them: a hard link made in the user's folder to
    // a file elsewhere (a system file among them) passes every check on its own path, and overwriting
    // it would destroy that other file.
    if (link->st_nlink > 1)
        return text_error(texts::SHRED_HARD_LINKED);
    off_t const length = link->st_size;

    auto const resolved = resolved_path(path);
    if (is_system_path(path) || (resolved && is_system_path(*resolved)))
        return text_error(texts::SHRED_SYSTEM_FOLDER);

    // O_NOFOLLOW and the identity check keep a link or another file swapped in since the checks above
    // from being overwritten; O_NONBLOCK keeps a swapped-in pipe from blocking the open.
    auto fd = sys::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!fd)
        return Error { fill(texts::SHRED_OPEN_REFUSED, fd.error().text), fd.error().os_error };
    struct stat opened { };
    if (::fstat(fd->get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != link->st_dev
        || opened.st_ino != link->st_ino)
        return text_error(texts::SHRED_NOT_A_FILE);
    if (opened.st_nlink > 1)
        return text_error(texts::SHRED_HARD_LINKED);

    std::vector<unsigned char> buffer(CHUNK_SIZE);
    for (int const fill_byte : { 0x00, 0xFF, -1 })
        VONE_TRY_VOID(write_pass(fd->get(), length, buffer, fill_byte));
    if (::ftruncate(fd->get(), 0) != 0 || ::fsync(fd->get()) != 0)
        return sys::os_error(errno);
    fd->reset();

    std::string const renamed = parent_of(path) + "/" + random_name();
    char const* const doomed = ::rename(path.c_str(), renamed.c_str()) == 0 ? renamed.c_str() : path.c_str();
    if (::unlink(doomed) != 0)
        return sys::os_error(errno);
    return {};
}

} // namespace vone::tools
