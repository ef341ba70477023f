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

// Opens for reading a file that the user named, without ever waiting on it: the open does not block
// on a named pipe, and anything but a regular file (symbolic links followed) is refused at once, a
// folder with "Is a directory", a pipe, device or socket as "No such file or directory".
Result<UniqueFd> open_regular_file(std::string const& path);

// The status of a file that the user named and another program will open (ffmpeg): anything but a
// regular file (symbolic links followed) is refused as open_regular_file refuses it, since a named
// pipe or a device would hold that program for good.
Result<struct stat> stat_regular_file(std::string const& path);

// Whether the path names, symbolic links followed, something that exists and is neither a regular
// file nor a folder: a named pipe, a device or a socket.
bool names_special_file(std::string const& path);

// Reads a whole regular file that the user named (see open_regular_file). A file that holds more
// than max_bytes is refused with "File too large".
Result<std::string> read_regular_file(std::string const& path, std::uint64_t max_bytes = UINT64_MAX);

enum class Durability { Fsync, NoFsync };
// What a replaced file's permissions become: those of the file it replaces (and its owner where the
// process may set it), or always the mode given.
enum class ExistingMode { Keep, Replace };
// The step at which an atomic write failed: creating the temporary file, or writing and renaming it.
enum class WriteStep { Create, Write };

// Writes a whole file through a temporary file ".{name}.{12 hex digits}.tmp" in the same folder and a
// rename, so that readers see either the old or the new contents, never a partial file. A new file
// gets `mode` less the umask; an existing one keeps its mode unless ExistingMode::Replace is given.
// When failed_step is given, it receives the step that failed.
Result<void> write_file_atomic(std::string const& path, std::string_view bytes, mode_t mode,
    Durability durability = Durability::Fsync, ExistingMode existing = ExistingMode::Keep,
    WriteStep* failed_step = nullptr);

// Whether a folder entry's name has the form of write_file_atomic's temporary files.
bool is_atomic_write_temporary(std::string_view name);

// Removes, directly inside the folder, the temporary files of atomic writes last changed at least
// `min_age_seconds` ago: they were left by a write that was interrupted. Nothing else is touched.
void remove_stale_temporaries(std::string const& folder, long min_age_seconds);

// Creates a folder with all its missing parents (like mkdir -p).
Result<void> make_dirs(std::string const& path, mode_t mode);

} // namespace vone::sys
