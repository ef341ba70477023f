// Thin wrappers over the system calls the core uses. Each returns a Result whose error text is the
// system's description followed by " (os error N)", and every descriptor is opened close-on-exec.
#pragma once

#include "result.h"
#include "unique_fd.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace vone::sys {

// The system's description of an errno value in the "C" locale: "No such file or directory".
std::string describe_errno(int errnum);
// "No such file or directory (os error 2)".
std::string error_to_string(int errnum);
Error os_error(int errnum);

Result<UniqueFd> open(std::string const& path, int flags, mode_t mode = 0666);
Result<struct stat> stat(std::string const& path);   // follows symbolic links
Result<struct stat> lstat(std::string const& path);
Result<std::string> read_all(int fd);
Result<std::string> read_file(std::string const& path);
Result<void> write_all(int fd, std::string_view bytes);

enum class Durability { Fsync, NoFsync };
// Writes a whole file through a temporary file in the same folder and a rename, so that readers see
// either the old or the new contents, never a partial file.
Result<void> write_file_atomic(std::string const& path, std::string_view bytes, mode_t mode,
    Durability durability = Durability::Fsync);

// Creates a folder with all its missing parents (like mkdir -p).
Result<void> make_dirs(std::string const& path, mode_t mode);

} // namespace vone::sys
