// A file written beside the one it replaces and renamed over it only once complete, so that a failure
// (or a refusal found only at the end, such as a failed authentication) never leaves a half-written
// file, nor any byte of it, at the target name. Written in pieces, it holds no more than one in memory.
#pragma once

#include "core/result.h"
#include "core/unique_fd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vone::tools {

class PendingFile {
public:
    // Prepares the replacement of `path` (written through when it is a symbolic link). A target that
    // exists but cannot be opened for writing (read-only, a folder) is refused, and a replaced file
    // keeps its permission bits. `create_text` holds "{}" for the system's text.
    static Result<PendingFile> create(std::string const& path, std::string_view create_text);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(PendingFile const&) = delete;
    PendingFile& operator=(PendingFile const&) = delete;
    ~PendingFile(); // removes the temporary file unless it was committed

    // Appends bytes; `write_text` holds "{}" for the system's text.
    Result<void> write(std::string_view bytes, std::string_view write_text);
    // Flushes the file to disk and renames it over the target.
    Result<void> commit(std::string_view write_text);

private:
    PendingFile(std::string target, std::string temporary, UniqueFd fd);

    std::string m_target;
    std::string m_temporary;
    UniqueFd m_fd;
    std::uint64_t m_written = 0;
    std::uint64_t m_flushed = 0;
    bool m_committed = false;
};

} // namespace vone::tools
