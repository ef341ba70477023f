// The media cache under the application data folder: where proxies, conversions and the editor's
// temporary recordings live, how cached outputs are named, and how ffmpeg writes into it safely.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::media {

// A/"media-cache", A/"media-cache"/"proxies" and A/"media-cache"/"tmp" of the data folder A. None is
// created here.
std::string media_cache_dir();
std::string proxies_dir();
std::string temp_blob_dir();

// FNV-1a with 64 bits over the bytes of text.
std::uint64_t fnv1a_64(std::string_view text);

// "{hash of proxy_{path}_{size}}_720p.mp4" and "{hash of {path}_{size}_{mode}.mp4}.mp4", the hash as
// 16 lower-case hexadecimal digits.
std::string proxy_file_name(std::string_view source_path, std::uint64_t source_size);
std::string conversion_file_name(std::string_view source_path, std::uint64_t source_size, std::string_view mode);

// A cached output is handed back as it stands from 10,001 bytes on; anything smaller is made again.
bool is_reusable_output(std::string const& path);

// A file that ffmpeg writes for the cache: it goes to a temporary name beside the final one that keeps
// its extension (so ffmpeg picks the same container) and reaches the final name only through commit().
// The temporary file is removed by the destructor unless committed, so an interrupted or failed run
// never leaves a partial file under the name that later calls would reuse.
class PendingOutput {
public:
    explicit PendingOutput(std::string final_path);
    PendingOutput(PendingOutput const&) = delete;
    PendingOutput& operator=(PendingOutput const&) = delete;
    ~PendingOutput();

    std::string const& temporary_path() const { return m_temporary_path; }
    // Renames the temporary file onto the final name. Error: the system's error text.
    Result<void> commit();

private:
    std::string m_final_path;
    std::string m_temporary_path;
    bool m_committed = false;
};

} // namespace vone::media
