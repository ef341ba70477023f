// Our own ICO container: PNG entries through libpng, bitmap entries through the BMP reader; written
// icons hold one PNG entry.
#include "bmp_codec_internal.h"
#include "image_codec.h"
#include "image_header.h"
#include "texts.h"

namespace vone::photo {

Result<Image> decode_ico(std::string_view bytes)
{
    // The chosen entry has the most bits per pixel, then the largest area; having no usable entry
    // reads as a damaged image.
    auto const choice = choose_ico_entry(bytes);
    if (!choice)
        return Error { std::string(texts::IMAGE_DAMAGED) };
    // The limit check assumes 4 bytes per pixel, whatever the entry's depth.
    if (!within_decode_limits(choice->size.width, choice->size.height, 4))
        return Error { std::string(texts::IMAGE_TOO_LARGE) };
    std::string_view const data = bytes.substr(choice->offset, choice->length);
    if (data.starts_with("\x89PNG\r\n\x1a\n"))
        return decode_png(data);
    // A bitmap entry starts with its information header and holds its pixels inside the same
    // bytes, so the entry serves as both header and file, with pixel offset 0.
    return decode_dib(data, data, 0, DibRole::IconEntry);
}

Result<std::string> encode_ico(Image const& image)
{
    if (image.width == 0 || image.height == 0 || image.width > 256 || image.height > 256)
        return Error { "Dimensions d'image invalides pour ICO" };
    auto const png = VONE_TRY(encode_png(image));
    // A 6-byte header plus one 16-byte directory entry make 22 bytes, which is also the offset
    // where the PNG data begins.
    std::string out(22, '\0');
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<char>(v & 0xFF);
        out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    put16(2, 1); // an icon
    put16(4, 1); // one entry
    // A size byte of 0 stands for 256.
    out[6] = static_cast<char>(image.width == 256 ? 0 : image.width);
    out[7] = static_cast<char>(image.height == 256 ? 0 : image.height);
    put16(10, 1);
    // Bit count: an 8-bit RGBA image gives 4 × 8 = 32; a 16-bit RGBA one gives 8 × 8 / 2 = 32 as
    // well.
    put16(12, static_cast<std::uint32_t>(image.bytes_per_pixel() * 8 / (image.depth == 16 ? 2 : 1)));
    put32(14, static_cast<std::uint32_t>(png.size()));
    put32(18, 22);
    return out + png;
}

} // namespace vone::photo
