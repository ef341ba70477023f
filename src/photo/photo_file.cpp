#include "photo_file.h"

#include "core/sys.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vone::photo {

Result<OpenedFile> open_regular_file(std::string const& path)
{
    // The system reads a path up to its first NUL: a longer text must not name a shorter path.
    if (path.find('\0') != std::string::npos)
        return sys::os_error(ENOENT);
    auto fd = VONE_TRY(sys::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    OpenedFile file;
    if (::fstat(fd.get(), &file.info) != 0)
        return sys::os_error(errno);
    if (S_ISDIR(file.info.st_mode))
        return sys::os_error(EISDIR);
    if (!S_ISREG(file.info.st_mode))
        return sys::os_error(EINVAL);
    file.fd = std::move(fd);
    return file;
}

Result<std::string> read_up_to(int fd, std::size_t max_bytes)
{
    // The buffer starts at the file's size (plus one byte, to see the end) and grows only when the file
    // does, so a large bound never costs memory that the file does not fill.
    struct stat info { };
    std::size_t start = 65536;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        start = static_cast<std::size_t>(info.st_size) + 1;
    std::string out(std::min(max_bytes, start), '\0');
    std::size_t filled = 0;
    while (filled < max_bytes) {
        if (filled == out.size())
            out.resize(std::min(max_bytes, std::max<std::size_t>(out.size() * 2, 65536)));
        ssize_t const got = ::read(fd, out.data() + filled, out.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return sys::os_error(errno);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    out.resize(filled);
    return out;
}

Result<std::string> read_exactly(int fd, std::size_t count)
{
    auto bytes = VONE_TRY(read_up_to(fd, count));
    if (bytes.size() != count)
        return Error { "failed to fill whole buffer" };
    return bytes;
}

Result<std::string> read_regular_file(std::string const& path, std::size_t max_bytes)
{
    auto file = VONE_TRY(open_regular_file(path));
    // One byte more than allowed tells a file that grew past the bound from one that fits exactly.
    auto bytes = VONE_TRY(read_up_to(file.fd.get(), max_bytes + 1));
    if (bytes.size() > max_bytes)
        return sys::os_error(EFBIG);
    return bytes;
}

namespace {

// Up to count bytes from offset into out, fewer at the end of the file; false on a read error.
bool read_at(int fd, std::uint64_t offset, std::size_t count, std::string& out)
{
    out.resize(count);
    std::size_t filled = 0;
    while (filled < count) {
        ssize_t const got = ::pread(fd, out.data() + filled, count - filled, static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    out.resize(filled);
    return true;
}

} // namespace

FileHead::FileHead(int fd, std::size_t block_bytes)
    : m_fd(fd)
{
    struct stat info { };
    read_head(::fstat(fd, &info) == 0 ? &info : nullptr, block_bytes);
}

FileHead::FileHead(OpenedFile const& file, std::size_t block_bytes)
    : m_fd(file.fd.get())
{
    read_head(&file.info, block_bytes);
}

void FileHead::read_head(struct stat const* info, std::size_t block_bytes)
{
    // A small file is read whole in one call. The head counts as the whole file only when the read
    // came short of its size (the file shrank); otherwise a walk past it asks the file again, which
    // finds its end, so a file that grew is still read as it now is.
    if (info && S_ISREG(info->st_mode))
        block_bytes = std::min<std::size_t>(block_bytes, static_cast<std::size_t>(info->st_size));
    if (!read_at(m_fd, 0, block_bytes, m_head))
        m_head.clear();
    else
        m_head_complete = m_head.size() < block_bytes;
}

std::optional<std::string_view> FileHead::bytes_at(std::uint64_t offset, std::size_t count)
{
    if (offset + count <= m_head.size())
        return std::string_view(m_head).substr(offset, count);
    if (m_head_complete)
        return std::nullopt;
    if (!read_at(m_fd, offset, count, m_beyond) || m_beyond.size() != count)
        return std::nullopt;
    return std::string_view(m_beyond);
}

} // namespace vone::photo
