#include "pending_file.h"

#include "core/c_handle.h"
#include "core/fill.h"
#include "core/sys.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vone::tools {

namespace {

// Written data is handed to the disk every this many bytes, so that the final flush of a large file
// waits for the last stretch only, and the page cache does not fill with dirty pages of one file.
constexpr std::uint64_t WRITE_BACK_STRETCH = 32ULL * 1024 * 1024;

Error with_system_text(std::string_view text, int errnum)
{
    return Error { fill(text, sys::error_to_string(errnum)), errnum };
}

// The file that a write to `path` would reach: a symbolic link is written through, as opening it
// would, rather than replaced by a plain file.
std::string write_target(std::string const& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    CHandle<char, std::free> resolved(::realpath(path.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : path;
}

} // namespace

PendingFile::PendingFile(std::string target, std::string temporary, UniqueFd fd)
    : m_target(std::move(target))
    , m_temporary(std::move(temporary))
    , m_fd(std::move(fd))
{
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_temporary(std::move(other.m_temporary))
    , m_fd(std::move(other.m_fd))
    , m_written(other.m_written)
    , m_flushed(other.m_flushed)
    , m_committed(std::exchange(other.m_committed, true))
{
}

PendingFile::~PendingFile()
{
    if (!m_committed)
        ::unlink(m_temporary.c_str());
}

Result<PendingFile> PendingFile::create(std::string const& requested_path, std::string_view create_text)
{
    std::string const path = write_target(requested_path);
    std::optional<mode_t> kept_mode;
    // O_NONBLOCK: a named pipe at the target must not hold the call until a reader comes.
    if (auto existing = sys::open(path, O_WRONLY | O_NONBLOCK)) {
        struct stat st { };
        if (::fstat(existing->get(), &st) == 0)
            kept_mode = st.st_mode & 07777;
    } else if (existing.error().os_error != ENOENT) {
        return with_system_text(create_text, existing.error().os_error);
    }

    unsigned char random[6];
    if (RAND_bytes(random, sizeof random) != 1)
        return with_system_text(create_text, EIO);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string suffix;
    for (auto byte : random) {
        suffix += DIGITS[byte >> 4];
        suffix += DIGITS[byte & 0xF];
    }
    auto const slash = path.rfind('/');
    std::string const folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string const name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name + "." + suffix + ".part";

    auto fd = sys::open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!fd)
        return with_system_text(create_text, fd.error().os_error);
    PendingFile file(path, std::move(temporary), std::move(*fd));
    if (kept_mode)
        ::fchmod(file.m_fd.get(), *kept_mode);
    return file;
}

Result<void> PendingFile::write(std::string_view bytes, std::string_view write_text)
{
    if (auto written = sys::write_all(m_fd.get(), bytes); !written)
        return with_system_text(write_text, written.error().os_error);
    m_written += bytes.size();
    if (m_written - m_flushed >= WRITE_BACK_STRETCH) {
        // Only a start of the write-back: no error is lost, as the final fsync reports any.
        ::sync_file_range(m_fd.get(), static_cast<off_t>(m_flushed), static_cast<off_t>(m_written - m_flushed),
            SYNC_FILE_RANGE_WRITE);
        m_flushed = m_written;
    }
    return {};
}

Result<void> PendingFile::commit(std::string_view write_text)
{
    if (::fsync(m_fd.get()) != 0 || ::close(m_fd.release()) != 0)
        return with_system_text(write_text, errno);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return with_system_text(write_text, errno);
    m_committed = true;
    return {};
}

} // namespace vone::tools
