/*
 * Tests the photo codecs and the resampler. It covers exact round trips from the PNG, TIFF, BMP
 * and ICO encoders back through decode_image, JPEG quality and scaled decoding, and size limits
 * that are read from headers and refused before any pixel buffer is allocated. It also decodes
 * BMP, PNG, JPEG and ICO files written by ImageMagick through run_peer, and checks the rounding of
 * fit_size. resize_image is tested both on constant images and against ImageMagick's Lanczos
 * output. Lossy results are judged with psnr over raw sample bytes, where 99 stands for identical
 * images. The CodecPeers fixture provides the temporary root that peer commands write into.
 */
#include "photo_test_support.h"

#include "photo/image_codec.h"
#include "photo/resample.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace vone::photo;
using namespace vone::test;

namespace {

// The content varies with x, y and the channel, so swapping rows, columns or channels changes the
// bytes. For example, with w=7 the value at x=6, y=0, c=0 is 6*255/6 = 255. std::max keeps a width
// of 1 from dividing by zero. For 16-bit images, v*257 maps 255 to 65535, and adding c makes the
// samples of different channels differ. Each sample is copied in host byte order into two bytes.
Image gradient(std::uint32_t w, std::uint32_t h, std::uint8_t channels, std::uint8_t depth = 8)
{
    Image image = Image::blank(w, h, channels, depth);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint8_t c = 0; c < channels; ++c) {
                std::size_t const i = (std::size_t(y) * w + x) * channels + c;
                std::uint32_t const v = (x * 255 / std::max(1u, w - 1) + y * 37 + c * 60) % 256;
                if (depth == 16) {
                    std::uint16_t const s = static_cast<std::uint16_t>(v * 257 + c);
                    std::memcpy(image.pixels.data() + i * 2, &s, 2);
                } else {
                    image.pixels[i] = static_cast<std::uint8_t>(v);
                }
            }
    return image;
}

// The comparison runs over bytes with a peak of 255, so a 16-bit image is judged byte by byte. A
// zero error returns 99 instead of taking the logarithm of infinity, which is why thresholds of 99
// elsewhere demand an exact match.
double psnr(Image const& a, Image const& b)
{
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    double sum = 0;
    for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
        double const d = double(a.pixels[i]) - b.pixels[i];
        sum += d * d;
    }
    double const mse = sum / a.pixels.size();
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class CodecPeers : public TempDir { };

TEST(Codecs, LosslessRoundTrips)
{
    struct Case {
        char const* name;
        Image image;
    } const cases[] = {
        { "grey", gradient(7, 5, 1) },
        { "grey alpha", gradient(7, 5, 2) },
        { "rgb", gradient(9, 4, 3) },
        { "rgba", gradient(9, 4, 4) },
        { "rgb 16-bit", gradient(6, 3, 3, 16) },
        { "rgba 16-bit", gradient(6, 3, 4, 16) },
    };
    // PNG must return channels, depth and bytes exactly for all six images. TIFF is compared only
    // for 8-bit images with three or four channels. BMP is always compared with the to_rgb8 form,
    // and ICO must return the original bytes, 16-bit images included.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const png = encode_png(c.image);
        ASSERT_TRUE(png) << png.error().text;
        auto const decoded = decode_image(*png);
        ASSERT_TRUE(decoded) << decoded.error().text;
        EXPECT_EQ(decoded->channels, c.image.channels);
        EXPECT_EQ(decoded->depth, c.image.depth);
        EXPECT_EQ(decoded->pixels, c.image.pixels);

        // TIFF and BMP come back as 8-bit colour: compare with that form.
        auto const tiff = encode_tiff(c.image);
        ASSERT_TRUE(tiff) << tiff.error().text;
        auto const from_tiff = decode_image(*tiff);
        ASSERT_TRUE(from_tiff) << from_tiff.error().text;
        Image const expected = c.image.has_alpha() ? to_rgba8(c.image) : to_rgb8(c.image);
        // Alpha reaches the decoder premultiplied and is divided out again: close, not exact.
        if (c.image.depth == 8 && c.image.channels == 3) {
            EXPECT_EQ(from_tiff->pixels, expected.pixels);
        } else if (c.image.depth == 8 && c.image.channels == 4) {
            EXPECT_GE(psnr(*from_tiff, expected), 30);
        }
        auto const bmp = encode_bmp(c.image);
        ASSERT_TRUE(bmp);
        auto const from_bmp = decode_image(*bmp);
        ASSERT_TRUE(from_bmp) << from_bmp.error().text;
        EXPECT_EQ(from_bmp->pixels, to_rgb8(c.image).pixels);

        auto const ico = encode_ico(c.image);
        ASSERT_TRUE(ico);
        auto const from_ico = decode_image(*ico);
        ASSERT_TRUE(from_ico) << from_ico.error().text;
        EXPECT_EQ(from_ico->pixels, c.image.pixels);
    }
}

TEST(Codecs, JpegQualityAndScaling)
{
    Image image = Image::blank(64, 48, 3, 8);
    // The value mixes the column, the row and the channel. For example, i=0 gives 0 and i=194
    // (column 0 of row 1, channel 2) gives 0+2+40 = 42, so the JPEG has real detail to lose.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((i / 3 % 64) * 3 + (i / 192) * 2 + (i % 3) * 20);
    auto const jpeg = encode_jpeg(image, 92);
    ASSERT_TRUE(jpeg);
    auto const decoded = decode_image(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 64u);
    EXPECT_GT(psnr(*decoded, image), 25);
    // Decoded for a 4-pixel fit, the smallest scale keeping twice that: 1/8 gives 8 × 6.
    auto const scaled = decode_jpeg(*jpeg, DecodeOptions { 4 });
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width, 8u);
    EXPECT_EQ(scaled->height, 6u);
    auto const half = decode_jpeg(*jpeg, DecodeOptions { 16 });
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 32u);
    EXPECT_FALSE(decode_image(jpeg->substr(0, 200)));
}

TEST(Codecs, LimitsAreCheckedBeforeAllocating)
{
    // A PNG header that announces 20000 × 10 pixels, and one of 16384 × 16384 RGBA (1 GiB).
    for (auto [w, h] : { std::pair { 20000u, 10u }, std::pair { 16384u, 16384u } }) {
        Image small = gradient(2, 2, 4);
        std::string png = *encode_png(small);
        auto put_be = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                png[at + i] = static_cast<char>(v >> (24 - 8 * i));
        };
        // The width sits at byte offset 16 and the height at 20, after the 8-byte signature and
        // the IHDR length and type. 20000 exceeds the 16384 side limit, and 16384 × 16384 × 4
        // bytes exceeds the 512 Mio limit quoted in the BMP error.
        put_be(16, w);
        put_be(20, h);
        auto const decoded = decode_image(png);
        EXPECT_FALSE(decoded);
    }
    std::string bmp = *encode_bmp(gradient(2, 2, 3));
    // The BMP width is little-endian at offset 18. Setting bytes 18 to 20 to 0, 0, 1 gives
    // 0x10000, the 65536 noted on the line.
    bmp[18] = 0;
    bmp[19] = 0;
    bmp[20] = 1; // 65536 wide
    auto const decoded = decode_image(bmp);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text, "image trop grande (limite 16384 × 16384 pixels, 512 Mio)");
    // A minimal GIF header must be refused, since GIF has no decoder here.
    EXPECT_FALSE(decode_image("GIF89a\1\0\1\0"));
}

TEST_F(CodecPeers, PeerWrittenBitmapsAndPalettes)
{
    // ImageMagick writes the fixtures: palettes, run-length coding, bit fields, both row orders.
    auto const source = root() / "src.png";
    ASSERT_EQ(run_peer("convert -size 13x7 gradient:red-blue -define png:color-type=2 '" + source.string() + "'"), 0);
    auto const reference = decode_image(read_bytes(source));
    ASSERT_TRUE(reference);
    struct Case {
        char const* name;
        char const* options;
        double min_psnr;
    } const cases[] = {
        { "8-bit palette", "-type Palette -colors 200 BMP3:", 30 },
        { "4-bit palette", "-type Palette -colors 16 BMP3:", 15 },
        { "1-bit", "-type Bilevel BMP3:", 3 },
        { "RLE8", "-type Palette -colors 200 -compress RLE BMP3:", 30 },
        { "16-bit bit fields", "-define bmp:subtype=RGB565 BMP:", 30 },
        { "32-bit", "-alpha on -channel A -evaluate set 100% BMP:", 99 },
        { "24-bit BMP2", "BMP2:", 99 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const out = root() / "out.bmp";
        ASSERT_EQ(run_peer("convert '" + source.string() + "' " + c.options + "'" + out.string() + "'"), 0);
        auto const decoded = decode_image(read_bytes(out));
        ASSERT_TRUE(decoded) << decoded.error().text;
        ASSERT_EQ(decoded->width, 13u);
        ASSERT_EQ(decoded->height, 7u);
        EXPECT_GE(psnr(to_rgb8(*decoded), to_rgb8(*reference)), c.min_psnr);
    }

    // A palette PNG with a transparent entry decodes with alpha.
    auto const palette = root() / "p.png";
    ASSERT_EQ(run_peer("convert -size 4x4 xc:red -alpha set -region 1x1+1+1 -alpha transparent +region 'PNG8:" + palette.string() + "'"), 0);
    auto const transparent = decode_image(read_bytes(palette));
    ASSERT_TRUE(transparent) << transparent.error().text;
    ASSERT_TRUE(transparent->has_alpha());
    // Pixel (1,1) of the 4-wide image has its alpha byte at (1*4+1)*4+3. Pixel 0 must stay opaque.
    EXPECT_EQ(to_rgba8(*transparent).pixels[(1 * 4 + 1) * 4 + 3], 0);
    EXPECT_EQ(to_rgba8(*transparent).pixels[3], 255);

    // A CMYK JPEG becomes RGB.
    auto const cmyk = root() / "c.jpg";
    ASSERT_EQ(run_peer("convert -size 8x8 xc:'rgb(255,0,0)' -colorspace CMYK '" + cmyk.string() + "'"), 0);
    auto const from_cmyk = decode_image(read_bytes(cmyk));
    ASSERT_TRUE(from_cmyk);
    ASSERT_EQ(from_cmyk->channels, 3);
    // Red converted to CMYK must come back with a high red and a low green sample after the
    // conversion to RGB.
    EXPECT_GT(from_cmyk->pixels[0], 200);
    EXPECT_LT(from_cmyk->pixels[1], 60);

    // A multi-entry icon written by ImageMagick: its largest entry is decoded.
    auto const icon = root() / "i.ico";
    ASSERT_EQ(run_peer("convert '" + source.string() + "' -define icon:auto-resize=48,16,32 '" + icon.string() + "'"), 0);
    auto const from_icon = decode_image(read_bytes(icon));
    ASSERT_TRUE(from_icon) << from_icon.error().text;
    // The icon holds entries of 16, 32 and 48 pixels, so a width of 48 shows the largest one was
    // picked.
    EXPECT_EQ(from_icon->width, 48u);
}

TEST(Resample, FitSizes)
{
    struct Case {
        std::uint32_t w, h, box;
        // The image is scaled so that its limiting side fills the box. The other side rounds half
        // away from zero and never drops below one pixel. For example, 4000 × 3000 in 280 gives
        // 280 × 3000 × 280 / 4000 = 210.
        PixelSize size;
    } const cases[] = {
        { 4000, 3000, 280, { 280, 210 } },
        { 100, 50, 280, { 280, 140 } },
        { 1024, 512, 256, { 256, 128 } },
        { 3000, 4000, 1000, { 750, 1000 } },
        { 10000, 1, 64, { 64, 1 } },   // never below one pixel
        { 3, 2, 64, { 64, 43 } },      // 42.67 rounds to 43
        { 5, 2, 3, { 3, 1 } },         // 1.2 rounds to 1
        { 7, 3, 2, { 2, 1 } },         // 0.857 rounds to 1
        { 4, 3, 2, { 2, 2 } },         // 1.5 rounds away from zero
    };
    for (auto const& c : cases)
        EXPECT_EQ(fit_size(c.w, c.h, c.box, c.box), c.size) << c.w << "x" << c.h << " in " << c.box;
}

// A constant image must stay constant under both filters when shrinking, when enlarging and when
// squashed to one row. For 16-bit images, the bytes alternate between 0x40 and 0x9C, so every
// sample holds the same value. Output byte i is therefore compared with byte i % bytes_per_sample
// of the source.
TEST(Resample, ConstantStaysConstantBothWays)
{
    for (std::uint8_t depth : { std::uint8_t(8), std::uint8_t(16) }) {
        Image image = Image::blank(37, 23, 4, depth);
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = depth == 8 ? 173 : static_cast<std::uint8_t>(i % 2 ? 0x9C : 0x40);
        for (auto filter : { Filter::Triangle, Filter::Lanczos3 }) {
            for (auto [w, h] : { std::pair { 5u, 3u }, std::pair { 100u, 61u }, std::pair { 37u, 1u } }) {
                Image const out = resize_image(image, w, h, filter);
                ASSERT_EQ(out.width, w);
                ASSERT_EQ(out.height, h);
                ASSERT_EQ(out.depth, depth);
                for (std::size_t i = 0; i < out.pixels.size(); ++i)
                    ASSERT_EQ(out.pixels[i], image.pixels[i % image.bytes_per_sample()]) << i;
            }
        }
    }
}

TEST_F(CodecPeers, LanczosAgreesWithAPeer)
{
    auto const source = root() / "s.png";
    auto const expected = root() / "e.png";
    // The fixed seed makes the plasma repeatable, and the blur takes out detail that no resampler
    // reproduces the same way.
    ASSERT_EQ(run_peer("convert -size 400x300 plasma:fractal -seed 7 -blur 0x1 -depth 8 -define png:color-type=2 '" + source.string() + "'"), 0);
    auto const image = decode_image(read_bytes(source));
    ASSERT_TRUE(image);
    for (auto [w, h] : { std::pair { 150u, 113u }, std::pair { 700u, 525u } }) {
        // The "!" makes ImageMagick ignore the aspect ratio, so both sides are resized to exactly
        // the sizes passed to resize_image.
        std::string const geometry = std::to_string(w) + "x" + std::to_string(h) + "!";
        ASSERT_EQ(run_peer("convert '" + source.string() + "' -filter Lanczos -resize " + geometry + " -depth 8 '" + expected.string() + "'"), 0);
        auto const peer = decode_image(read_bytes(expected));
        ASSERT_TRUE(peer);
        Image const ours = resize_image(*image, w, h, Filter::Lanczos3);
        // 150 × 113 shrinks the 400 × 300 source and 700 × 525 enlarges it. Both must stay within
        // 35 dB of ImageMagick's Lanczos result.
        EXPECT_GE(psnr(to_rgb8(ours), to_rgb8(*peer)), 35) << geometry;
    }
}

} // namespace
