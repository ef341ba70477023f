// Decoding images by their content and encoding them in the output formats of the photo engine.
// Decoders check the size a header announces against the limits before they allocate anything.
#pragma once

#include "image.h"

#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::photo {

inline constexpr std::uint32_t MAX_DECODED_SIDE = 16384;
inline constexpr std::uint64_t MAX_DECODED_BYTES = 536870912; // 512 MiB
// Source files are read whole before decoding; a larger one is not decoded.
inline constexpr std::size_t MAX_SOURCE_FILE = 536870912;

enum class SourceFormat { Jpeg, Png, Tiff, Bmp, Ico, Unknown };

// The format of a file's first bytes; GIF, WebP, AVIF and TGA are never decoded and read as Unknown.
SourceFormat sniff_format(std::string_view head);

struct DecodeOptions {
    // When non-zero, a JPEG may be decoded at a reduced scale that keeps both sides at least twice the
    // size the image will be fitted to in an edge × edge square.
    std::uint32_t fit_edge = 0;
};

// Errors carry the decoder's text (for "Décodage impossible : {}").
Result<Image> decode_image(std::string_view bytes, DecodeOptions options = {});

// True when width × height pixels of that many bytes each are within the decoder limits.
bool within_decode_limits(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel);

// Decoders by format, for the ICO container and the tests.
Result<Image> decode_jpeg(std::string_view bytes, DecodeOptions options);
Result<Image> decode_png(std::string_view bytes);
Result<Image> decode_tiff(std::string_view bytes);
Result<Image> decode_bmp(std::string_view bytes);
Result<Image> decode_ico(std::string_view bytes);

// Encoders: the file's bytes, or the encoder's error text.
Result<std::string> encode_jpeg(Image const& image, int quality); // 8-bit RGB, baseline, 4:2:0
Result<std::string> encode_png(Image const& image);               // any image; 16-bit kept
Result<std::string> encode_tiff(Image const& image);              // any image; LZW; 16-bit kept
Result<std::string> encode_bmp(Image const& image);               // 24-bit
Result<std::string> encode_tga(Image const& image);               // 24 or 32 bits, uncompressed
Result<std::string> encode_ico(Image const& image);               // one PNG entry, at most 256 × 256
Result<std::string> encode_webp(Image const& image, int quality); // lossy, alpha kept

} // namespace vone::photo
