/*
 * Decides where cached ffmpeg outputs live and what they are called: folders under the application
 * data folder, and names built from a 64-bit FNV-1a hash of the source path, its size and a mode.
 * A PendingOutput is made with the final path, ffmpeg writes to its temporary_path(), and commit()
 * renames that file onto the final name. Destroying an uncommitted PendingOutput unlinks the
 * temporary file.
 */
#include "media_cache.h"

#include "core/store.h"
#include "core/sys.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace vone::media {

namespace {

constexpr std::uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325ULL;
constexpr std::uint64_t FNV_PRIME = 0x100000001b3ULL;
// Outputs of 10,000 bytes or less count as unfinished and are rebuilt.
constexpr std::uint64_t MIN_REUSABLE_SIZE = 10001;

std::string hex16(std::uint64_t value)
{
    char text[17];
    // Sixteen hex digits plus the terminating zero fill the 17 characters exactly.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// "name.part-{pid}-{n}.mp4" for "name.mp4": unique among the calls of every running copy of the program.
std::string temporary_name_for(std::string const& final_path)
{
    static std::atomic<std::uint64_t> counter { 0 };
    auto const slash = final_path.rfind('/');
    auto const dot = final_path.rfind('.');
    // A dot counts only inside the last component and not as its first character. "/x/a.mp4" gives
    // ".mp4", but "/a.b/c" and "/x/.mp4" have no extension, so the suffix is simply appended.
    bool const has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    std::string const stem = has_extension ? final_path.substr(0, dot) : final_path;
    std::string const extension = has_extension ? final_path.substr(dot) : std::string();
    // The pid keeps running copies of the program apart, and the atomic counter keeps calls within
    // one copy apart, even across threads.
    return stem + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + extension;
}

} // namespace

std::string media_cache_dir() { return core::app_data_dir() + "/media-cache"; }
std::string proxies_dir() { return media_cache_dir() + "/proxies"; }
std::string temp_blob_dir() { return media_cache_dir() + "/tmp"; }

std::uint64_t fnv1a_64(std::string_view text)
{
    std::uint64_t hash = FNV_OFFSET_BASIS;
    for (unsigned char const byte : text) {
        hash ^= byte;
        hash *= FNV_PRIME;
    }
    return hash;
}

std::string proxy_file_name(std::string_view source_path, std::uint64_t source_size)
{
    std::string key = "proxy_";
    key.append(source_path);
    // Putting the size in the key means a source rewritten under the same path gets a new name
    // instead of its stale output.
    key += "_" + std::to_string(source_size);
    return hex16(fnv1a_64(key)) + "_720p.mp4";
}

std::string conversion_file_name(std::string_view source_path, std::uint64_t source_size, std::string_view mode)
{
    std::string key(source_path);
    key += "_" + std::to_string(source_size) + "_";
    key.append(mode);
    key += ".mp4";
    return hex16(fnv1a_64(key)) + ".mp4";
}

bool is_reusable_output(std::string const& path)
{
    auto const info = sys::stat(path);
    return info && static_cast<std::uint64_t>(info->st_size) >= MIN_REUSABLE_SIZE;
}

PendingOutput::PendingOutput(std::string final_path)
    : m_final_path(std::move(final_path))
    , m_temporary_path(temporary_name_for(m_final_path))
{
}

PendingOutput::~PendingOutput()
{
    if (!m_committed)
        ::unlink(m_temporary_path.c_str());
}

Result<void> PendingOutput::commit()
{
    // rename replaces any existing final file. On failure m_committed stays false, so the
    // destructor still removes the temporary file.
    if (::rename(m_temporary_path.c_str(), m_final_path.c_str()) != 0)
        return sys::os_error(errno);
    m_committed = true;
    return {};
}

} // namespace vone::media
