// Our own separable resampler (triangle and three-lobe Lanczos) and the fit arithmetic of the photo
// engine. It enlarges as well as shrinks; when shrinking, the filter's support widens with the scale.
#pragma once

#include "image.h"
#include "image_header.h"

#include <cstdint>

namespace vone::photo {

enum class Filter { Triangle, Lanczos3 };

// The size of a w × h image fitted into a box_w × box_h box keeping its aspect ratio: each side times
// the smaller of the two ratios, rounded half away from zero, at least 1.
PixelSize fit_size(std::uint32_t w, std::uint32_t h, std::uint32_t box_w, std::uint32_t box_h);

// The image resampled to exactly width × height (both at least 1), with its channels and depth.
Image resize_image(Image const& image, std::uint32_t width, std::uint32_t height, Filter filter);

} // namespace vone::photo
