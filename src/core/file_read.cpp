/*
 * Answers the front end's request for one file: it stats the path, records it among the recent
 * files, and for a regular file that is neither excluded by suffix nor over
 * MAX_FRONT_END_FILE_SIZE reads the contents and puts them in the reply as Base64. path_file_name
 * supplies the name shown, and is_never_sent decides by suffix, ignoring ASCII case, which files
 * are reported without contents.
 */
#include "file_read.h"

#include "base64.h"
#include "recents.h"
#include "sys.h"

#include <array>
#include <cerrno>
#include <fcntl.h>

namespace vone::core {

namespace {

constexpr std::array<std::string_view, 16> NEVER_SENT_SUFFIXES = {
    ".voneenc", ".mp4", ".mkv", ".webm", ".avi", ".mov", ".m4v", ".wmv",
    ".ogv", ".mp3", ".wav", ".flac", ".ogg", ".m4a", ".aac", ".opus",
};

} // namespace

OrderedJson to_json(FileReadResult const& file)
{
    return { { "path", file.path }, { "name", file.name }, { "size", file.size }, { "base64", file.base64 } };
}

std::string path_file_name(std::string_view path)
{
    // Walks the components split on '/', keeping the last one that is neither empty nor ".";
    // "a/b//./" gives "b", "/" and "" give nothing, and "a/.." ends on ".." and so gives nothing.
    std::string_view last;
    std::size_t position = 0;
    while (position <= path.size()) {
        std::size_t end = path.find('/', position);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view const component = path.substr(position, end - position);
        if (!component.empty() && component != ".")
            last = component;
        position = end + 1;
    }
    if (last.empty() || last == "..")
        return {};
    return std::string(last);
}

bool is_never_sent(std::string_view path)
{
    std::string lower(path);
    // Only ASCII letters are folded, so "Clip.MP4" becomes "clip.mp4" and matches ".mp4", while
    // other bytes pass unchanged.
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (auto const suffix : NEVER_SENT_SUFFIXES) {
        if (lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

Result<FileReadResult> read_file_for_front_end(std::string const& path)
{
    auto const metadata = VONE_TRY(sys::stat(path));
    FileReadResult result { path, path_file_name(path), static_cast<std::uint64_t>(metadata.st_size), {} };
    (void)add_recent_file(result.path, result.name, result.size);
    // Only a regular file has contents to hand over: a named pipe or a device would hold the command
    // thread for ever, and a folder has nothing to read.
    if (!S_ISREG(metadata.st_mode))
        return sys::os_error(S_ISDIR(metadata.st_mode) ? EISDIR : ENOENT);
    // Such files still succeed, with metadata only and base64 left empty.
    if (is_never_sent(path) || result.size > MAX_FRONT_END_FILE_SIZE)
        return result;
    // The same cap is passed again, because the file may have grown since it was stat'ed.
    auto const bytes = VONE_TRY(sys::read_regular_file(path, MAX_FRONT_END_FILE_SIZE));
    result.base64 = base64_encode(bytes);
    return result;
}

} // namespace vone::core
