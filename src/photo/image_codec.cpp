/*
 * Picks a decoder from a file's leading bytes and holds the size check every decoder applies
 * before allocating. decode_image sniffs the given bytes, then hands the whole buffer to the
 * matching per-format decoder. Content it does not recognise yields the unknown-format text.
 */
#include "image_codec.h"

#include "texts.h"

namespace vone::photo {

SourceFormat sniff_format(std::string_view head)
{
    if (head.starts_with("\xFF\xD8\xFF"))
        return SourceFormat::Jpeg;
    if (head.starts_with("\x89PNG\r\n\x1a\n"))
        return SourceFormat::Png;
    // The TIFF and ICO signatures contain NUL bytes, so they are built with an explicit length; a
    // plain literal would stop at the first NUL and match too much.
    if (head.starts_with(std::string_view("II*\0", 4)) || head.starts_with(std::string_view("MM\0*", 4)))
        return SourceFormat::Tiff;
    if (head.starts_with("BM"))
        return SourceFormat::Bmp;
    if (head.starts_with(std::string_view("\0\0\1\0", 4)))
        return SourceFormat::Ico;
    return SourceFormat::Unknown;
}

bool within_decode_limits(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel)
{
    // Sides are checked first, so the product stays small, but the byte cap still binds: 16384 ×
    // 16384 × 4 is 1 GiB and is refused, while 16384 × 8192 × 4 is exactly 512 MiB and passes.
    return width > 0 && height > 0 && width <= MAX_DECODED_SIDE && height <= MAX_DECODED_SIDE
        && width * height * bytes_per_pixel <= MAX_DECODED_BYTES;
}

Result<Image> decode_image(std::string_view bytes, DecodeOptions options)
{
    switch (sniff_format(bytes)) {
    case SourceFormat::Jpeg:
        return decode_jpeg(bytes, options);
    case SourceFormat::Png:
        return decode_png(bytes);
    case SourceFormat::Tiff:
        return decode_tiff(bytes);
    case SourceFormat::Bmp:
        return decode_bmp(bytes);
    case SourceFormat::Ico:
        return decode_ico(bytes);
    case SourceFormat::Unknown:
        break;
    }
    return Error { std::string(texts::UNKNOWN_IMAGE_FORMAT) };
}

} // namespace vone::photo
