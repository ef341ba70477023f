/*
 * Turns decoded images into files: an extension or MIME type picks the encoder, a path guard
 * refuses system folders, and the bytes go through the core's atomic replacement. Both
 * save_image_to_path and encode_rgba_image run is_protected_output_path before anything is
 * written. The guard matches its markers against the path as given and against its
 * lexically_normal form, so ".." cannot be used to step round it. save_image_to_path creates
 * missing parent folders only after the guard passes, then encodes, then writes.
 */
#include "image_save.h"

#include "image_codec.h"
#include "resample.h"
#include "texts.h"

#include "core/ascii_text.h"
#include "core/fill.h"
#include "core/path_parts.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vone::photo {

namespace {

constexpr std::uint32_t ICON_EDGE = 256;

Error protected_folder() { return Error { std::string(texts::PROTECTED_FOLDER) }; }

// Contained markers are matched with "/" turned into "\", so "C:/Windows/a.png" becomes
// "c:\windows\a.png" and hits ":\windows\". Prefix markers only use lower case, so "/ETC/x"
// matches "/etc/".
bool has_marker(std::string_view path)
{
    std::string backslashed = core::ascii_lower(path);
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    for (auto marker : PROTECTED_CONTAINED_MARKERS) {
        if (backslashed.find(marker) != std::string::npos)
            return true;
    }
    std::string const lower = core::ascii_lower(path);
    for (auto marker : PROTECTED_PREFIX_MARKERS) {
        if (lower.starts_with(marker))
            return true;
    }
    return false;
}

Result<std::string> encode(Image const& image, OutputFormat format, int quality)
{
    switch (format) {
    case OutputFormat::Jpeg:
        // JPEG quality is held within 30..100, so 10 becomes 30 and 120 becomes 100. WebP quality
        // is only capped at 100.
        return encode_jpeg(image, std::clamp(quality, 30, 100));
    case OutputFormat::Png:
        return encode_png(image);
    case OutputFormat::Bmp:
        return encode_bmp(image);
    case OutputFormat::Tiff:
        return encode_tiff(image);
    case OutputFormat::Tga:
        return encode_tga(image);
    case OutputFormat::Webp:
        return encode_webp(image, std::min(quality, 100));
    case OutputFormat::Ico:
        // An icon wider or taller than 256 pixels is first scaled down with Lanczos3 to the size
        // fit_size gives within 256×256.
        if (image.width > ICON_EDGE || image.height > ICON_EDGE) {
            auto const size = fit_size(image.width, image.height, ICON_EDGE, ICON_EDGE);
            return encode_ico(resize_image(image, size.width, size.height, Filter::Lanczos3));
        }
        return encode_ico(image);
    }
    // Reached only for a value outside the listed enumerators.
    return Error { "Format de sortie inconnu" };
}

} // namespace

Result<OutputFormat> image_format_for_ext(std::string_view text, WebpOutput webp)
{
    std::string const lower = core::ascii_lower(text);
    if (lower == "jpg" || lower == "jpeg" || lower == "image/jpeg")
        return OutputFormat::Jpeg;
    if (lower == "png" || lower == "image/png")
        return OutputFormat::Png;
    if (lower == "bmp" || lower == "image/bmp")
        return OutputFormat::Bmp;
    if (lower == "tif" || lower == "tiff" || lower == "image/tiff")
        return OutputFormat::Tiff;
    if (lower == "ico" || lower == "image/x-icon")
        return OutputFormat::Ico;
    if (lower == "tga" || lower == "image/x-tga")
        return OutputFormat::Tga;
    // WebP matches only when the caller accepts it. Otherwise "webp" falls through to the
    // unsupported-format error like any unknown text.
    if (webp == WebpOutput::Accepted && (lower == "webp" || lower == "image/webp"))
        return OutputFormat::Webp;
    return Error { fill(texts::UNSUPPORTED_FORMAT, core::to_lossy_utf8(lower)) };
}

std::string lexically_normal(std::string_view path)
{
    bool const absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> kept;
    std::size_t at = 0;
    // The loop runs while at <= size, so the part after the last "/" is still read. An empty path
    // yields one empty part and returns "".
    while (at <= path.size()) {
        auto const end = std::min(path.find('/', at), path.size());
        auto const part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        // ".." pops a kept name. With nothing to pop, a relative path keeps it ("../x" stays
        // "../x"), while an absolute one drops it ("/../etc" gives "/etc").
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(part);
            continue;
        }
        kept.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += '/';
        out += kept[i];
    }
    // A trailing separator is kept so that "/etc/" still reads as a folder prefix.
    if (!path.empty() && path.back() == '/' && !kept.empty())
        out += '/';
    return out;
}

bool is_protected_output_path(std::string_view path)
{
    // A NUL would cut the path short at the system call, so such paths are refused outright.
    if (path.find('\0') != std::string_view::npos)
        return true;
    // Both forms are tested, because "/tmp/../etc/x" only shows "/etc/" once normalised.
    return has_marker(path) || has_marker(lexically_normal(path));
}

Result<std::uint64_t> save_image_to_path(Image const& image, std::string const& path, OutputFormat format, int quality)
{
    if (is_protected_output_path(path))
        return protected_folder();
    // Folders are created only after the guard, so a refused path makes nothing on disk.
    if (auto parent = core::folder_of_path(path); parent && !parent->empty())
        VONE_TRY_VOID(sys::make_dirs(*parent, 0777));

    auto bytes = VONE_TRY(encode(image, format, quality));
    // Through the core's atomic replacement: a failed save never leaves half an image in place of the
    // old one, and a replaced file keeps the permissions its owner gave it.
    sys::WriteStep failed_step = sys::WriteStep::Write;
    if (auto written = sys::write_file_atomic(path, bytes, 0666, sys::Durability::Fsync, sys::ExistingMode::Keep, &failed_step);
        !written) {
        // Only a failure the write reports at its Create step gets the CREATE_FAILED wording; the
        // system error code is kept with it.
        if (failed_step == sys::WriteStep::Create)
            return Error { fill(texts::CREATE_FAILED, written.error().text), written.error().os_error };
        return std::move(written).error();
    }
    auto const info = sys::stat(path);
    // A file that cannot be stat'ed after a successful write reports size 0 rather than an error.
    return info ? static_cast<std::uint64_t>(info->st_size) : 0;
}

void to_json(core::OrderedJson& j, EncodedImageFile const& file)
{
    j = core::OrderedJson { { "path", file.path }, { "size", file.size } };
}

Result<EncodedImageFile> encode_rgba_image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
    std::string const& output_path, std::string_view format, int quality)
{
    auto const output_format = VONE_TRY(image_format_for_ext(format, WebpOutput::Accepted));
    // Two 32-bit sides times 4 bytes always fit in 64 bits.
    std::uint64_t const needed = std::uint64_t(width) * height * 4;
    // Example: 2×3 pixels need 24 bytes. A 20-byte buffer is refused, and a 30-byte one is trimmed
    // to 24 below.
    if (needed > rgba.size())
        return Error { std::string(texts::INVALID_RGBA_BUFFER) };
    // Checked before the pixels are moved into an Image, and again inside save_image_to_path.
    if (is_protected_output_path(output_path))
        return protected_folder();
    Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.depth = 8;
    image.pixels = std::move(rgba);
    image.pixels.resize(static_cast<std::size_t>(needed));
    auto const size = VONE_TRY(save_image_to_path(image, output_path, output_format, quality));
    // The reported path is the requested one, made lossy UTF-8 for JSON. The size is what
    // save_image_to_path read back.
    return EncodedImageFile { core::to_lossy_utf8(output_path), size };
}

} // namespace vone::photo
