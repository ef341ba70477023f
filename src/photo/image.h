// The one image type of the photo engine: 1 to 4 channels of 8 or 16 bits, rows top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vone::photo {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t channels = 4; // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    std::uint8_t depth = 8;    // bits per sample, 8 or 16; 16-bit samples are stored as native uint16_t
    std::vector<std::uint8_t> pixels;
    // Held while a decoded picture is alive: its share of the decode budget (decode_budget.h).
    std::shared_ptr<void const> budget;

    bool has_alpha() const { return channels == 2 || channels == 4; }
    std::size_t bytes_per_sample() const { return depth == 16 ? 2 : 1; }
    std::size_t bytes_per_pixel() const { return channels * bytes_per_sample(); }
    std::size_t row_bytes() const { return std::size_t(width) * bytes_per_pixel(); }

    // A zeroed image of that shape.
    static Image blank(std::uint32_t width, std::uint32_t height, std::uint8_t channels, std::uint8_t depth);
};

// 8-bit RGB or RGBA from any image: grey is spread to the three colours, 16-bit samples keep their high
// byte rounded, and alpha is dropped (RGB) or made opaque where missing (RGBA).
Image to_rgb8(Image const& image);
Image to_rgba8(Image const& image);

// The image turned upright by an EXIF orientation value: 2 mirrors left-right, 3 turns 180°, 4 mirrors
// top-bottom, 5 turns 90° clockwise then mirrors, 6 turns 90° clockwise, 7 turns 90° counter-clockwise
// then mirrors, 8 turns 90° counter-clockwise; any other value leaves it as it is.
Image apply_exif_orientation(Image image, unsigned orientation);

} // namespace vone::photo
