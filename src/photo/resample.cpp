/*
 * Resizes images with a separable filter: compute_taps works out, for one axis, which input
 * samples each output sample draws on and their normalised weights. resize_image applies the
 * horizontal taps into a float buffer of output width × source height, then the vertical taps from
 * that buffer into the output image, rounding and clamping each sample. When shrinking, the kernel
 * is stretched by the scale so that every input sample contributes; when enlarging, the base
 * support is kept. Samples are 8-bit or native-order 16-bit, chosen by the image depth.
 */
#include "resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace vone::photo {

namespace {

// Tent kernel: 1 at 0, falling to 0 at a distance of 1.
double triangle(double x)
{
    x = std::abs(x);
    return x < 1 ? 1 - x : 0;
}

// Normalised sinc, sin(πx)/(πx), with the limit 1 at 0.
double sinc(double x)
{
    if (x == 0)
        return 1;
    double const a = x * std::numbers::pi;
    return std::sin(a) / a;
}

// Zero outside (−3, 3), the three-lobe window.
double lanczos3(double x) { return std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0; }

// For each output position: the first input index and the normalised weights of its taps.
struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<float> weights; // count[i] weights per output, at offset[i]
    std::vector<std::size_t> offset;
};

// Example: in 1000, out 250, triangle: scale 4, support 4; output 0 has centre 2, window 0..5 (the
// left edge clamped from −2), and raw weights 0.625, 0.875, 0.875, 0.625, 0.375, 0.125 that sum to
// 3.5 and are divided by it.
Taps compute_taps(std::uint32_t in, std::uint32_t out, Filter filter)
{
    double const scale = double(in) / out;
    double const widen = std::max(scale, 1.0);
    double const support = (filter == Filter::Triangle ? 1.0 : 3.0) * widen;
    auto const kernel = filter == Filter::Triangle ? triangle : lanczos3;
    Taps taps;
    taps.first.resize(out);
    taps.count.resize(out);
    taps.offset.resize(out);
    for (std::uint32_t i = 0; i < out; ++i) {
        // Centre of output pixel i in input pixel units.
        double const centre = (i + 0.5) * scale;
        auto const left = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
        auto const right = static_cast<std::int64_t>(std::min(double(in), std::ceil(centre + support)));
        taps.first[i] = static_cast<std::uint32_t>(left);
        taps.offset[i] = taps.weights.size();
        double sum = 0;
        std::vector<double> local;
        for (std::int64_t j = left; j < right; ++j) {
            // Distances are divided by widen, stretching the kernel over the wider window when
            // shrinking.
            double const w = kernel((j + 0.5 - centre) / widen);
            local.push_back(w);
            sum += w;
        }
        if (local.empty() || sum == 0) {
            // A degenerate window takes the nearest input sample.
            taps.first[i] = std::min<std::uint32_t>(static_cast<std::uint32_t>(centre), in - 1);
            local.assign(1, 1.0);
            sum = 1;
        }
        // Dividing by the sum makes each output's weights add up to 1, so flat areas keep their
        // value even where the window is clipped at an edge.
        for (double w : local)
            taps.weights.push_back(static_cast<float>(w / sum));
        taps.count[i] = static_cast<std::uint32_t>(local.size());
    }
    return taps;
}

// index counts samples, not bytes; 16-bit samples are copied out in native order.
float read_sample(Image const& image, std::size_t index)
{
    if (image.depth == 16) {
        std::uint16_t v;
        std::memcpy(&v, image.pixels.data() + index * 2, 2);
        return v;
    }
    return image.pixels[index];
}

void write_sample(Image& image, std::size_t index, float value)
{
    float const max = image.depth == 16 ? 65535.0f : 255.0f;
    float const v = std::clamp(std::round(value), 0.0f, max);
    if (image.depth == 16) {
        auto const s = static_cast<std::uint16_t>(v);
        std::memcpy(image.pixels.data() + index * 2, &s, 2);
    } else {
        image.pixels[index] = static_cast<std::uint8_t>(v);
    }
}

} // namespace

// Example: 4000 × 3000 into 280 × 280 gives ratio min(0.07, 0.0933) = 0.07 and a size of 280 ×
// 210.
PixelSize fit_size(std::uint32_t w, std::uint32_t h, std::uint32_t box_w, std::uint32_t box_h)
{
    double const ratio = std::min(double(box_w) / w, double(box_h) / h);
    auto side = [&](std::uint32_t v) {
        double const r = std::round(v * ratio);
        return r < 1 ? 1u : r > 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(r);
    };
    return { side(w), side(h) };
}

Image resize_image(Image const& image, std::uint32_t width, std::uint32_t height, Filter filter)
{
    // Same size returns a copy of the input without filtering.
    if (width == image.width && height == image.height)
        return image;
    std::size_t const channels = image.channels;
    Taps const across = compute_taps(image.width, width, filter);
    Taps const down = compute_taps(image.height, height, filter);

    // Horizontal pass into floats: width × source height.
    std::vector<float> middle(std::size_t(width) * image.height * channels);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::size_t const row = std::size_t(y) * image.width;
        for (std::uint32_t x = 0; x < width; ++x) {
            // Room for up to four channels.
            float sums[4] = { 0, 0, 0, 0 };
            float const* w = across.weights.data() + across.offset[x];
            for (std::uint32_t t = 0; t < across.count[x]; ++t) {
                std::size_t const at = (row + across.first[x] + t) * channels;
                for (std::size_t c = 0; c < channels; ++c)
                    sums[c] += w[t] * read_sample(image, at + c);
            }
            float* out = middle.data() + (std::size_t(y) * width + x) * channels;
            for (std::size_t c = 0; c < channels; ++c)
                out[c] = sums[c];
        }
    }

    // Vertical pass into the output, a whole row at a time so that the reads run along memory.
    Image out = Image::blank(width, height, image.channels, image.depth);
    std::size_t const row_samples = std::size_t(width) * channels;
    std::vector<float> sums(row_samples);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        float const* w = down.weights.data() + down.offset[y];
        for (std::uint32_t t = 0; t < down.count[y]; ++t) {
            // Rows of the float buffer are indexed by the vertical taps' first source row.
            float const* in = middle.data() + (std::size_t(down.first[y]) + t) * row_samples;
            float const weight = w[t];
            for (std::size_t i = 0; i < row_samples; ++i)
                sums[i] += weight * in[i];
        }
        std::size_t const at = std::size_t(y) * row_samples;
        for (std::size_t i = 0; i < row_samples; ++i)
            write_sample(out, at + i, sums[i]);
    }
    return out;
}

} // namespace vone::photo
