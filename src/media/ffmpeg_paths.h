#pragma once
// How a path from the page is handed to ffmpeg.

#include <string>

namespace vone::media {

// ffmpeg reads a bare argument as a URL: "http://…" would make it fetch or upload, "concat:…" or
// "subfile,…" would reach other files, and a name starting with "-" would read as an option. The "file:"
// protocol takes the rest of the text as a local path, whatever it looks like.
inline std::string ffmpeg_file_argument(std::string const& path)
{
    return "file:" + path;
}

} // namespace vone::media
