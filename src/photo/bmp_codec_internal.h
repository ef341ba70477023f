// The device-independent bitmap reader shared by BMP files and the bitmap entries of icons.
#pragma once

#include "image.h"

#include "core/result.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vone::photo {

enum class DibRole {
    File,      // a BMP file: the height is the image's
    IconEntry, // an icon entry: the height counts the mask rows too, and transparency comes with it
};

// dib starts at the information header; the pixels start at pixel_offset of file.
Result<Image> decode_dib(std::string_view dib, std::string_view file, std::uint64_t pixel_offset, DibRole role);

} // namespace vone::photo
