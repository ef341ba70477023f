/*
 * Converts images to 8-bit RGB or RGBA and turns or mirrors them for EXIF orientations. Both paths
 * build a new zeroed Image with Image::blank and fill it pixel by pixel. to_8bit reads each sample
 * through sample8, which narrows 16-bit values; transform copies each whole pixel to its computed
 * destination. Images built this way carry no budget handle; only the unchanged returns keep the
 * input's.
 */
#include "image.h"

#include <cstring>

namespace vone::photo {

namespace {

// A sample of the image as an 8-bit value.
std::uint8_t sample8(Image const& image, std::size_t index)
{
    if (image.depth == 16) {
        std::uint16_t value;
        std::memcpy(&value, image.pixels.data() + index * 2, 2);
        // Rounds to the nearest value: 65535 gives 255, 32768 gives (32768 × 255 + 32767) / 65535
        // = 128, and 257 gives 1. memcpy reads the native uint16_t without needing the byte vector
        // to be aligned.
        return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u);
    }
    return image.pixels[index];
}

Image to_8bit(Image const& image, std::uint8_t out_channels)
{
    Image out = Image::blank(image.width, image.height, out_channels, 8);
    // The pixel count is computed in size_t so width × height cannot wrap at 32 bits.
    std::size_t const count = std::size_t(image.width) * image.height;
    std::uint8_t const in_channels = image.channels;
    for (std::size_t p = 0; p < count; ++p) {
        std::size_t const in = p * in_channels;
        std::uint8_t r, g, b, a = 255;
        // One or two channels are grey, optionally with alpha; three or four are RGB, optionally
        // with alpha. Alpha stays 255 when the input has none.
        if (in_channels <= 2) {
            r = g = b = sample8(image, in);
            if (in_channels == 2)
                a = sample8(image, in + 1);
        } else {
            r = sample8(image, in);
            g = sample8(image, in + 1);
            b = sample8(image, in + 2);
            if (in_channels == 4)
                a = sample8(image, in + 3);
        }
        std::uint8_t* o = out.pixels.data() + p * out_channels;
        o[0] = r;
        o[1] = g;
        o[2] = b;
        // With three output channels, the alpha read above is not written.
        if (out_channels == 4)
            o[3] = a;
    }
    return out;
}

enum class Turn { None, Clockwise, CounterClockwise, Half };

// Moves every pixel to its place after the turn and the optional left-right mirror.
Image transform(Image const& image, Turn turn, bool mirror, bool flip)
{
    // Quarter turns swap width and height.
    bool const swaps = turn == Turn::Clockwise || turn == Turn::CounterClockwise;
    std::uint32_t const w = image.width, h = image.height;
    std::uint32_t const out_w = swaps ? h : w, out_h = swaps ? w : h;
    Image out = Image::blank(out_w, out_h, image.channels, image.depth);
    std::size_t const pixel = image.bytes_per_pixel();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t nx = x, ny = y;
            switch (turn) {
            case Turn::None:
                break;
            case Turn::Clockwise:
                // For w = 3 and h = 2, source (0, 0) lands at (1, 0), the top right of the 2-wide
                // output, and source (2, 1) lands at (0, 2), its bottom left.
                nx = h - 1 - y;
                ny = x;
                break;
            case Turn::CounterClockwise:
                nx = y;
                ny = w - 1 - x;
                break;
            case Turn::Half:
                nx = w - 1 - x;
                ny = h - 1 - y;
                break;
            }
            // Mirror and flip apply after the turn, in output coordinates, so orientation 5 is a
            // clockwise turn followed by a left-right mirror.
            if (mirror)
                nx = out_w - 1 - nx;
            if (flip)
                ny = out_h - 1 - ny;
            std::memcpy(out.pixels.data() + (std::size_t(ny) * out_w + nx) * pixel,
                image.pixels.data() + (std::size_t(y) * w + x) * pixel, pixel);
        }
    }
    return out;
}

} // namespace

Image Image::blank(std::uint32_t width, std::uint32_t height, std::uint8_t channels, std::uint8_t depth)
{
    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.depth = depth;
    // At depth 16, each sample takes two bytes, so the buffer doubles.
    image.pixels.assign(std::size_t(width) * height * image.bytes_per_pixel(), 0);
    return image;
}

Image to_rgb8(Image const& image)
{
    // Already in the wanted shape: returned as a copy, budget handle included.
    if (image.channels == 3 && image.depth == 8)
        return image;
    return to_8bit(image, 3);
}

Image to_rgba8(Image const& image)
{
    if (image.channels == 4 && image.depth == 8)
        return image;
    return to_8bit(image, 4);
}

Image apply_exif_orientation(Image image, unsigned orientation)
{
    switch (orientation) {
    case 2:
        return transform(image, Turn::None, true, false);
    case 3:
        return transform(image, Turn::Half, false, false);
    case 4:
        return transform(image, Turn::None, false, true);
    case 5:
        return transform(image, Turn::Clockwise, true, false);
    case 6:
        return transform(image, Turn::Clockwise, false, false);
    case 7:
        return transform(image, Turn::CounterClockwise, true, false);
    case 8:
        return transform(image, Turn::CounterClockwise, false, false);
    default:
        // Orientation 1, 0, or any value above 8 returns the image untouched, moved out of the
        // parameter.
        return image;
    }
}

} // namespace vone::photo
