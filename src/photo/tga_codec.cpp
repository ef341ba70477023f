// Our own TGA writer: uncompressed true colour, 24 bits or 32 with alpha, rows from the top.
#include "image_codec.h"

namespace vone::photo {

// Writes an 18-byte header, then the pixels in blue, green, red order with alpha last when
// present. Example: a width of 640 (0x0280) is stored as 0x80, 0x02 in bytes 12 and 13. Sides
// above 65535 do not fit the 16-bit header fields and are refused.
Result<std::string> encode_tga(Image const& image)
{
    if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535)
        return Error { "Dimensions d'image invalides pour TGA" };
    bool const alpha = image.has_alpha();
    Image const pixels = alpha ? to_rgba8(image) : to_rgb8(image);
    std::string out(18, '\0');
    out[2] = 2; // uncompressed true colour
    out[12] = static_cast<char>(image.width & 0xFF);
    out[13] = static_cast<char>(image.width >> 8);
    out[14] = static_cast<char>(image.height & 0xFF);
    out[15] = static_cast<char>(image.height >> 8);
    out[16] = static_cast<char>(alpha ? 32 : 24);
    // Bit 0x20 puts the first row at the top; the low bits give 8 alpha bits per pixel.
    out[17] = static_cast<char>(0x20 | (alpha ? 8 : 0)); // top-left origin, alpha bits
    std::size_t const channels = pixels.channels;
    out.reserve(out.size() + pixels.pixels.size());
    for (std::size_t i = 0; i < pixels.pixels.size(); i += channels) {
        // Red and blue are swapped from the RGB buffer.
        out.push_back(static_cast<char>(pixels.pixels[i + 2]));
        out.push_back(static_cast<char>(pixels.pixels[i + 1]));
        out.push_back(static_cast<char>(pixels.pixels[i]));
        if (alpha)
            out.push_back(static_cast<char>(pixels.pixels[i + 3]));
    }
    return out;
}

} // namespace vone::photo
