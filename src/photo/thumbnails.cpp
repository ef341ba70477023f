/*
 * Makes data-URL thumbnails for a batch of paths: photo_thumbnails clamps the edge, ensures the
 * cache folder exists and runs make_thumbnail on up to 64 paths in parallel, gathering the
 * successes into a map by path. make_thumbnail sorts each file by extension: formats sent as they
 * are go out as their own bytes, while decodable ones are looked up in the cache under a SHA-256
 * key of path, size, modification time and edge. On a miss, generate decodes, turns JPEGs upright,
 * fits the image into the square, encodes and writes the cache file. A path left out of the map
 * got no thumbnail.
 */
#include "thumbnails.h"

#include "image_codec.h"
#include "photo_exif.h"
#include "photo_file.h"
#include "resample.h"

#include "core/base64.h"
#include "core/c_handle.h"
#include "core/local_time.h"
#include "core/parallel_pool.h"
#include "core/path_parts.h"
#include "core/store.h"
#include "core/sys.h"

#include <algorithm>
#include <openssl/evp.h>

namespace vone::photo {

namespace {

// Bounds for a caller's requested edge.
constexpr std::uint32_t MIN_EDGE = 64;
constexpr std::uint32_t MAX_EDGE = 640;
constexpr int THUMBNAIL_QUALITY = 82;
// Cache files are small JPEG or PNG pictures; anything larger was not written by us.
constexpr std::size_t MAX_CACHE_FILE = 16 * 1024 * 1024;
constexpr std::string_view CACHE_FOLDER = "photo-thumbs";

// Least significant byte first: 0x0102 in 2 bytes gives 02 01.
void append_le(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

std::string data_url(std::string_view mime, std::string_view bytes)
{
    return "data:" + std::string(mime) + ";base64," + core::base64_encode(bytes);
}

enum class CacheLookup { Hit, Missing, Unreadable };

// Missing when there is no regular file at the path; Unreadable when one exists but cannot be read
// within MAX_CACHE_FILE.
CacheLookup read_cache(std::string const& path, std::string& bytes)
{
    auto const info = sys::stat(path);
    if (!info || !S_ISREG(info->st_mode))
        return CacheLookup::Missing;
    auto read = read_regular_file(path, MAX_CACHE_FILE);
    if (!read)
        return CacheLookup::Unreadable;
    bytes = std::move(read).value();
    return CacheLookup::Hit;
}

// The .jpg file is tried first; when it exists but cannot be read, the .png file is not tried and
// the caller generates a fresh thumbnail.
std::optional<std::string> cached_url(std::string const& stem)
{
    std::string bytes;
    switch (read_cache(stem + ".jpg", bytes)) {
    case CacheLookup::Hit:
        return data_url("image/jpeg", bytes);
    case CacheLookup::Unreadable:
        return std::nullopt;
    case CacheLookup::Missing:
        break;
    }
    if (read_cache(stem + ".png", bytes) == CacheLookup::Hit)
        return data_url("image/png", bytes);
    return std::nullopt;
}

// Returns nothing for unreadable, unrecognised or undecodable sources and when encoding fails.
std::optional<std::string> generate(std::uint32_t edge, std::string const& stem, std::string const& path, std::string const& ext)
{
    auto source = read_regular_file(path, MAX_SOURCE_FILE);
    if (!source || sniff_format(*source) == SourceFormat::Unknown)
        return std::nullopt;
    auto decoded = decode_image(*source, DecodeOptions { edge });
    // The source bytes are released before resizing and encoding to lower peak memory.
    source->clear();
    source->shrink_to_fit();
    if (!decoded)
        return std::nullopt;
    Image image = std::move(decoded).value();
    if (ext == "jpg" || ext == "jpeg") {
        // Only JPEG sources get the EXIF turn; orientation values 0 and 1 leave the image as
        // decoded.
        if (auto const orientation = read_exif(path).orientation; orientation >= 2)
            image = apply_exif_orientation(std::move(image), orientation);
    }
    // Example: 1200 × 800 at edge 280 fits to 280 × 187.
    if (image.width != edge || image.height != edge) {
        auto const size = fit_size(image.width, image.height, edge, edge);
        image = resize_image(image, size.width, size.height, Filter::Triangle);
    }
    // Only PNG sources with alpha stay PNG; all others become JPEG at quality 82 and lose their
    // alpha.
    bool const png = ext == "png" && image.has_alpha();
    auto const bytes = png ? encode_png(to_rgba8(image)) : encode_jpeg(to_rgb8(image), THUMBNAIL_QUALITY);
    if (!bytes)
        return std::nullopt;
    // Written under a temporary name and renamed, so a reader never takes a partial file; a failed
    // write still answers from the bytes in memory.
    (void)sys::write_file_atomic(stem + (png ? ".png" : ".jpg"), *bytes, 0666, sys::Durability::NoFsync);
    return data_url(png ? "image/png" : "image/jpeg", *bytes);
}

} // namespace

// Expects a lower-case extension; any unlisted one gives None.
ThumbnailKind thumbnail_class(std::string_view ext)
{
    static constexpr std::string_view decoded[] = { "jpg", "jpeg", "png", "bmp", "tif", "tiff", "ico", "tga" };
    if (std::find(std::begin(decoded), std::end(decoded), ext) != std::end(decoded))
        return { ThumbnailClass::Decoded };
    if (ext == "gif")
        return { ThumbnailClass::PassedThrough, "image/gif" };
    if (ext == "svg")
        return { ThumbnailClass::PassedThrough, "image/svg+xml" };
    if (ext == "webp")
        return { ThumbnailClass::PassedThrough, "image/webp" };
    if (ext == "avif")
        return { ThumbnailClass::PassedThrough, "image/avif" };
    return {};
}

// A change in size or modification time gives a new key, so a stale cache file is never read; it
// stays on disk.
std::string thumbnail_cache_key(std::string_view path, std::uint64_t size, std::uint64_t modified, std::uint32_t edge)
{
    std::string message(path);
    append_le(message, size, 8);
    append_le(message, modified, 8);
    append_le(message, edge, 4);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(message.data(), message.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0x0F]);
    }
    return out;
}

std::optional<std::pair<std::string, std::string>> make_thumbnail(std::uint32_t edge, std::string const& cache_folder,
    std::string const& path)
{
    // A NUL byte would cut the path short in the system calls, so such paths are refused.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    auto const info = sys::stat(path);
    if (!info)
        return std::nullopt;
    auto const ext = core::path_extension(path);
    if (!ext || ext->empty())
        return std::nullopt;
    auto const kind = thumbnail_class(*ext);
    if (kind.kind == ThumbnailClass::None)
        return std::nullopt;
    if (kind.kind == ThumbnailClass::PassedThrough) {
        // The size from stat is checked before reading, and the read is capped at the same limit.
        if (static_cast<std::uint64_t>(info->st_size) > MAX_PASS_THROUGH_BYTES)
            return std::nullopt;
        auto bytes = read_regular_file(path, MAX_PASS_THROUGH_BYTES);
        if (!bytes)
            return std::nullopt;
        return std::pair { path, data_url(kind.mime, *bytes) };
    }
    // The key uses whole seconds, or 0 when the time cannot be given.
    std::uint64_t const modified = core::seconds_since_epoch_or_zero(info->st_mtime);
    std::string const stem = core::join_path(cache_folder,
        thumbnail_cache_key(path, static_cast<std::uint64_t>(info->st_size), modified, edge));
    if (auto url = cached_url(stem))
        return std::pair { path, std::move(*url) };
    if (auto url = generate(edge, stem, path, *ext))
        return std::pair { path, std::move(*url) };
    return std::nullopt;
}

std::map<std::string, std::string> photo_thumbnails(std::vector<std::string> const& paths, std::optional<std::uint64_t> max_size)
{
    // Example: a request of 1000 gives 640, a request of 10 gives 64.
    std::uint32_t const edge = max_size ? static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*max_size, MIN_EDGE, MAX_EDGE))
                                        : DEFAULT_THUMBNAIL_EDGE;
    std::string const cache_folder = core::join_path(core::app_data_dir(), CACHE_FOLDER);
    (void)sys::make_dirs(cache_folder, 0777);
    // Paths past the first 64 are ignored.
    std::size_t const count = std::min(paths.size(), MAX_THUMBNAIL_PATHS);
    std::vector<std::optional<std::pair<std::string, std::string>>> made(count);
    // Each task writes only its own slot of made, so the tasks share no other state.
    core::parallel_for_each_index(count, [&](std::size_t i) { made[i] = make_thumbnail(edge, cache_folder, paths[i]); });
    std::map<std::string, std::string> out;
    // For duplicate paths, map insert keeps the first thumbnail.
    for (auto& item : made) {
        if (item)
            out.insert(std::move(*item));
    }
    return out;
}

} // namespace vone::photo
