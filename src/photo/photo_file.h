// Opening and reading the files users point the photo engine at, which may be anything: every read is
// of a regular file and of a bounded length, so a named pipe or a device never blocks or floods a worker.
#pragma once

#include "core/result.h"
#include "core/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace vone::photo {

struct OpenedFile {
    UniqueFd fd;
    struct stat info { };
};

// Opens a regular file for reading without blocking; a path holding NUL, a folder, a pipe or a device
// fails with the system's error text (a NUL byte reads as "No such file or directory").
Result<OpenedFile> open_regular_file(std::string const& path);

// Up to max_bytes from the descriptor's position, fewer at the end of the file.
Result<std::string> read_up_to(int fd, std::size_t max_bytes);

// Exactly count bytes, or an error when the file ends first.
Result<std::string> read_exactly(int fd, std::size_t count);

// The whole regular file when it holds at most max_bytes; a longer file fails with "File too large".
Result<std::string> read_regular_file(std::string const& path, std::size_t max_bytes);

// A file's bytes by offset, for the readers that walk a header from the file's start. The first block is
// read with one call, so a walk that stays inside it (the JPEG segments before the frame header, the
// EXIF block) costs no further system call; bytes past it are read where they lie.
class FileHead {
public:
    static constexpr std::size_t BLOCK_BYTES = 64 * 1024;

    explicit FileHead(int fd, std::size_t block_bytes = BLOCK_BYTES);
    // The same for a file just opened, whose facts are already known.
    explicit FileHead(OpenedFile const& file, std::size_t block_bytes = BLOCK_BYTES);

    // Exactly count bytes from offset, or nothing when the file ends first or cannot be read. The view
    // lasts until the next call.
    std::optional<std::string_view> bytes_at(std::uint64_t offset, std::size_t count);

private:
    void read_head(struct stat const* info, std::size_t block_bytes);

    int m_fd;
    std::string m_head;
    bool m_head_complete = false; // the head holds the whole file
    std::string m_beyond;
};

} // namespace vone::photo
