// Lossy WebP through libwebp, for the editor's saves; alpha is kept.
#include "image_codec.h"

#include <algorithm>
#include <webp/encode.h>

namespace vone::photo {

Result<std::string> encode_webp(Image const& image, int quality)
{
    // Each side must be between 1 and WEBP_MAX_DIMENSION.
    if (image.width == 0 || image.height == 0 || image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
        return Error { "Dimensions d'image invalides pour WebP" };
    // Out-of-range quality is pinned, so 150 becomes 100 and -5 becomes 0.
    float const q = static_cast<float>(std::clamp(quality, 0, 100));
    std::uint8_t* output = nullptr;
    std::size_t size;
    if (image.has_alpha()) {
        // Converted to 8-bit channels first, because these libwebp calls take 8-bit RGBA or RGB
        // rows.
        Image const rgba = to_rgba8(image);
        size = WebPEncodeRGBA(rgba.pixels.data(), static_cast<int>(rgba.width), static_cast<int>(rgba.height),
            static_cast<int>(rgba.row_bytes()), q, &output);
    } else {
        Image const rgb = to_rgb8(image);
        size = WebPEncodeRGB(rgb.pixels.data(), static_cast<int>(rgb.width), static_cast<int>(rgb.height),
            static_cast<int>(rgb.row_bytes()), q, &output);
    }
    if (size == 0 || !output) {
        WebPFree(output);
        return Error { "Échec de l'encodage WebP" };
    }
    // The output is allocated by libwebp, so it is copied into a string and then released with
    // WebPFree.
    std::string bytes(reinterpret_cast<char const*>(output), size);
    WebPFree(output);
    return bytes;
}

} // namespace vone::photo
