/*
 * Writes byte blobs as timestamp-named files in the temporary blob folder, and checks whether a
 * given path lies inside that folder. temp_blob_name turns the extension into a harmless suffix,
 * and save_temp_blob uses that name to create and fill the file. resolve_temp_blob compares
 * canonical paths, so symbolic links or ".." segments cannot carry a path outside the folder.
 */
#include "temp_blob.h"

#include "core/clock.h"
#include "core/fill.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "media_cache.h"
#include "texts.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>

namespace vone::media {

namespace {

bool is_ascii_alphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// realpath resolves symbolic links, "." and ".." against the real file system, so a missing file
// or folder yields nothing.
std::optional<std::string> resolved(std::string const& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr)
        return std::nullopt;
    return std::string(buffer);
}

} // namespace

std::string temp_blob_name(std::int64_t unix_millis, std::string_view ext)
{
    // Every leading dot is dropped, so ".mp4" and "..mp4" both become "mp4"; "../x" loses its dots
    // and then its slash becomes "_", giving "_x".
    while (!ext.empty() && ext.front() == '.')
        ext.remove_prefix(1);
    std::string safe(ext);
    for (auto& c : safe) {
        if (!is_ascii_alphanumeric(c))
            c = '_';
    }
    // A negative timestamp is written as 0, so the name never starts with a minus sign.
    return fill("render_{}.{}", std::to_string(std::max<std::int64_t>(unix_millis, 0)), safe);
}

Result<std::string> save_temp_blob(std::span<std::uint8_t const> bytes, std::string_view ext)
{
    auto const folder = temp_blob_dir();
    (void)sys::make_dirs(folder, 0777); // a missing folder shows up as the write's failure
    auto const path = folder + "/" + temp_blob_name(core::unix_millis(std::chrono::system_clock::now()), ext);
    auto const failed = [](Error const& error) {
        return Error { fill(texts::TEMP_WRITE_FAILED, error.text), error.os_error };
    };
    // O_TRUNC makes a second save with the same millisecond and extension replace the earlier
    // file.
    auto fd = sys::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!fd)
        return failed(fd.error());
    std::string_view const data(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    if (auto written = sys::write_all(fd->get(), data); !written)
        return failed(written.error());
    return core::to_lossy_utf8(path);
}

std::optional<std::string> resolve_temp_blob(std::string const& path)
{
    auto file = resolved(path);
    auto const folder = resolved(temp_blob_dir());
    // Comparing against the folder plus "/" stops a sibling such as "tmp2" from matching "tmp",
    // and rejects the folder itself.
    if (!file || !folder || !file->starts_with(*folder + "/"))
        return std::nullopt;
    return file;
}

} // namespace vone::media
