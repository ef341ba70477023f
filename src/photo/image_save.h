// Encoding images into files: the output formats, the system-folder guard and the atomic save shared
// by the editor's command and the batch converter.
#pragma once

#include "image.h"

#include "core/json_decode.h"
#include "core/result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vone::photo {

enum class OutputFormat { Jpeg, Png, Bmp, Tiff, Ico, Tga, Webp };

// The editor may write WebP; the batch converter may not.
enum class WebpOutput { Refused, Accepted };

// The format named by an extension or MIME type (compared in ASCII lower case); otherwise "Format
// natif non supporté par le moteur maison : {}" with the lower-cased text.
Result<OutputFormat> image_format_for_ext(std::string_view text, WebpOutput webp = WebpOutput::Refused);

// Refused output locations: contained in the path with "/" turned into "\" and lower-cased, or
// beginning the lower-cased path.
inline constexpr std::array<std::string_view, 5> PROTECTED_CONTAINED_MARKERS = { ":\\windows\\", ":\\program files",
    ":\\programdata", "\\system32\\", "\\syswow64\\" };
inline constexpr std::array<std::string_view, 6> PROTECTED_PREFIX_MARKERS = { "/etc/", "/usr/", "/bin/", "/sbin/",
    "/system/", "/var/root/" };

// True when the path holds NUL or a marker, as given or once "." and ".." are resolved in its text.
bool is_protected_output_path(std::string_view path);

// "a/./b/../c" gives "a/c"; ".." above the root stays at the root. Links are not looked at.
std::string lexically_normal(std::string_view path);

inline constexpr int DEFAULT_QUALITY = 92;

// Writes the image in the format through a temporary file in the target folder that is flushed to
// disk and renamed into place (an existing file keeps its permissions). Returns the written size.
// Errors, in this order: the guard, the parent folder's creation (the system's text), "Création
// impossible : {}", the encoder's text, the system's text of a failed write.
Result<std::uint64_t> save_image_to_path(Image const& image, std::string const& path, OutputFormat format, int quality);

struct EncodedImageFile {
    std::string path;
    std::uint64_t size = 0;
};
void to_json(core::OrderedJson& j, EncodedImageFile const& file);

// The editor's save: width × height RGBA pixels, top row first; bytes beyond them are ignored. The
// pixels are taken over, not copied: they may be a whole large picture.
Result<EncodedImageFile> encode_rgba_image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
    std::string const& output_path, std::string_view format, int quality);

} // namespace vone::photo
