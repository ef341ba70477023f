/*
 * Tests the size readers that look only at headers. Per-format readers run on real files through
 * open_regular_file and read_header_size. ICO entry choice, GIF and WebP sizes and a JSON number
 * scanner are tested on bytes in memory, and content sniffing picks the decoder. Small builders
 * assemble minimal headers field by field in the byte order each format uses, so every case
 * controls exactly the bytes a reader looks at. Wrong, truncated or unsupported input must give
 * nullopt rather than a guessed size.
 */
#include "photo_test_support.h"

#include "photo/image_codec.h"
#include "photo/image_header.h"
#include "photo/photo_file.h"

#include <gtest/gtest.h>

using namespace vone::photo;
using namespace vone::test;

namespace {

// Passing false to put16 and put32 writes little-endian and passing true writes big-endian, as the
// helpers below rely on.
std::string le16s(std::uint32_t v)
{
    std::string s;
    put16(s, v, false);
    return s;
}

std::string le32s(std::uint32_t v)
{
    std::string s;
    put32(s, v, false);
    return s;
}

std::string be32s(std::uint32_t v)
{
    std::string s;
    put32(s, v, true);
    return s;
}

// The builder writes the signature, the IHDR chunk with length 13, the big-endian width and
// height, the bit depth and the colour type. Three zero bytes fill the compression, filter and
// interlace fields, and a placeholder stands where the CRC would be. The png case therefore passes
// only if the size reader does not check the CRC.
std::string png_head(std::uint32_t w, std::uint32_t h, int depth = 8, int colour = 6)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    out += be32s(13) + "IHDR" + be32s(w) + be32s(h);
    out.push_back(static_cast<char>(depth));
    out.push_back(static_cast<char>(colour));
    out += std::string(3, '\0') + "CRC!";
    return out;
}

// Data begins at offset 54, after the 14-byte file header and the 40-byte info header. A negative
// height marks a top-down bitmap and is stored as its two's complement. The 24 zero bytes fill the
// rest of the info header.
std::string bmp_head(std::int32_t w, std::int32_t h, int bits = 24)
{
    std::string out = "BM" + le32s(0) + le32s(0) + le32s(54);
    out += le32s(40) + le32s(static_cast<std::uint32_t>(w)) + le32s(static_cast<std::uint32_t>(h)) + le16s(1) + le16s(bits);
    out += std::string(24, '\0');
    return out;
}

// The header is 18 bytes: the image type at 2, the little-endian width and height at 12 and 14,
// and the bits per pixel at 16. Type 2 is read, while type 7 is refused.
std::string tga_head(std::uint32_t w, std::uint32_t h, int type = 2, int bits = 24)
{
    std::string out(18, '\0');
    out[2] = static_cast<char>(type);
    out.replace(12, 2, le16s(w));
    out.replace(14, 2, le16s(h));
    out[16] = static_cast<char>(bits);
    return out;
}

// Returns nullopt when the path cannot be opened as a regular file, before any reader runs.
std::optional<PixelSize> header_of(std::filesystem::path const& path, HeaderFormat format)
{
    auto file = open_regular_file(path);
    if (!file)
        return std::nullopt;
    return read_header_size(file->fd.get(), format);
}

class HeaderFiles : public TempDir { };

TEST_F(HeaderFiles, EachReaderOnItsFormat)
{
    // The IFD sits at offset 8 and holds two entries. Tag 256 (width) has SHORT type 3 with the
    // value 640 padded to four bytes. Tag 257 (height) has LONG type 4 with 480. The big-endian
    // file has only tag 257, so it lacks a width and must give nullopt.
    std::string tiff_le = std::string("II*\0", 4) + le32s(8) + le16s(2);
    tiff_le += le16s(256) + le16s(3) + le32s(1) + le16s(640) + le16s(0);
    tiff_le += le16s(257) + le16s(4) + le32s(1) + le32s(480);
    std::string tiff_be = std::string("MM\0*", 4) + be32s(8);
    put16(tiff_be, 1, true);
    put16(tiff_be, 257, true);
    put16(tiff_be, 3, true);
    tiff_be += be32s(1);
    put16(tiff_be, 77, true);
    put16(tiff_be, 0, true);

    std::string progressive = jpeg_with_segments({ { 0xE0, "JFIF" } }, 4000, 3000);
    // Turning the SOF0 marker into SOF2 makes the frame progressive. Its size must still be read.
    progressive[progressive.find("\xFF\xC0") + 1] = '\xC2';
    // A DHT segment (0xC4) looks like a frame code but is not one.
    std::string with_tables = jpeg_with_segments({ { 0xC4, std::string(20, '\0') } }, 33, 44);
    // A frame header past the first block read is read where it lies, and only when the file holds it.
    std::string const far_frame = jpeg_with_segments({ { 0xE1, std::string(65000, 'x') }, { 0xE2, std::string(9000, 'y') } }, 640, 480);

    struct Case {
        std::string name;
        std::string bytes;
        HeaderFormat format;
        std::optional<PixelSize> size;
    } const cases[] = {
        { "jpeg", jpeg_with_segments({ { 0xE0, "JFIF" }, { 0xE1, std::string(1000, 'x') } }, 4000, 3000), HeaderFormat::Jpeg, PixelSize { 4000, 3000 } },
        { "progressive", progressive, HeaderFormat::Jpeg, PixelSize { 4000, 3000 } },
        { "jpeg tables", with_tables, HeaderFormat::Jpeg, PixelSize { 33, 44 } },
        { "jpeg holding png", png_head(10, 10), HeaderFormat::Jpeg, std::nullopt },
        { "jpeg frame past the first block", far_frame, HeaderFormat::Jpeg, PixelSize { 640, 480 } },
        { "jpeg cut before its frame", far_frame.substr(0, 70000), HeaderFormat::Jpeg, std::nullopt },
        { "png", png_head(100, 50), HeaderFormat::Png, PixelSize { 100, 50 } },
        { "bmp", bmp_head(31, 17), HeaderFormat::Bmp, PixelSize { 31, 17 } },
        { "bmp top-down", bmp_head(31, -17), HeaderFormat::Bmp, PixelSize { 31, 17 } },
        { "tiff le", tiff_le, HeaderFormat::Tiff, PixelSize { 640, 480 } },
        { "tiff be without width", tiff_be, HeaderFormat::Tiff, std::nullopt },
        { "tga", tga_head(300, 200), HeaderFormat::Tga, PixelSize { 300, 200 } },
        { "tga bad type", tga_head(300, 200, 7), HeaderFormat::Tga, std::nullopt },
        { "empty", "", HeaderFormat::Png, std::nullopt },
    };
    for (auto const& c : cases) {
        auto const path = root() / "f";
        // Every case rewrites the same path, so a case cannot see the file of an earlier one.
        write_bytes(path, c.bytes);
        EXPECT_EQ(header_of(path, c.format), c.size) << c.name;
    }
}

TEST(Header, IcoChoosesDeepestThenLargestEntry)
{
    // Three entries: a 16×16 at 32 bits (BMP), a 48×48 at 8 bits (BMP), a 32×32 PNG at 8×4 bits.
    std::string const png = png_head(32, 32, 8, 6);
    // The DIB heights are twice the entry sizes (32 for 16, 96 for 48), as icon bitmaps count the
    // mask rows too.
    std::string dib16 = le32s(40) + le32s(16) + le32s(32) + le16s(1) + le16s(32) + std::string(24, '\0');
    std::string dib48 = le32s(40) + le32s(48) + le32s(96) + le16s(1) + le16s(8) + std::string(24, '\0');
    std::string file = le16s(0) + le16s(1) + le16s(3);
    // Entry data starts after the 6-byte header and the 16-byte directory entries. The lambda
    // advances at by each entry's size.
    std::uint32_t at = 6 + 3 * 16;
    auto entry = [&](int w, int h, int bits, std::string const& data) {
        file += std::string(1, static_cast<char>(w)) + std::string(1, static_cast<char>(h)) + std::string(2, '\0');
        file += le16s(1) + le16s(bits) + le32s(std::uint32_t(data.size())) + le32s(at);
        at += std::uint32_t(data.size());
    };
    entry(16, 16, 32, dib16);
    entry(48, 48, 8, dib48);
    entry(0, 0, 0, png); // size bytes 0 mean 256, but a PNG entry is sized by its own header
    file += dib16 + dib48 + png;
    auto choice = choose_ico_entry(file);
    ASSERT_TRUE(choice);
    // The PNG entry's directory bits are 0, but its own header gives 8 bits × 4 channels = 32
    // bits. It ties on depth with the 16 × 16 entry and wins on area.
    EXPECT_EQ(choice->size, (PixelSize { 32, 32 })); // 32 bits, and larger than the other 32-bit entry

    // Equal depth and area: the first wins.
    std::string twins = le16s(0) + le16s(1) + le16s(2);
    at = 6 + 2 * 16;
    file = twins;
    entry(16, 16, 32, dib16);
    entry(16, 16, 32, dib16);
    file += dib16 + dib16;
    choice = choose_ico_entry(file);
    ASSERT_TRUE(choice);
    // Equal entries keep the first, whose data lies at 6 + 2 × 16 = 38.
    EXPECT_EQ(choice->offset, 6u + 2 * 16);

    // A type field of 2 instead of 1 must be refused.
    EXPECT_FALSE(choose_ico_entry(le16s(0) + le16s(2) + le16s(1)));
    EXPECT_FALSE(choose_ico_entry("\0\0\1\0\1\0"));
}

TEST(Header, GifAndTheThreeWebpKinds)
{
    // The GIF size is read as two little-endian fields right after the 6-byte signature.
    EXPECT_EQ(gif_size(std::string("GIF89a") + le16s(320) + le16s(200)), (PixelSize { 320, 200 }));
    EXPECT_FALSE(gif_size("\x89PNG\r\n\x1a\n\0\0"));

    auto riff = [](std::string chunk, std::string body) {
        std::string out = "RIFF" + le32s(0) + "WEBP" + chunk + body;
        // Padding to 30 bytes keeps short bodies from failing on length alone, so each case tests
        // the field it changes.
        out.resize(30, '\0');
        return out;
    };
    // Lossy: frame tag, start code, 14-bit sizes with scale bits above them.
    std::string lossy_body = le32s(0) + std::string(3, '\0') + "\x9D\x01\x2A" + le16s(0xC000 | 640) + le16s(480);
    EXPECT_EQ(webp_size(riff("VP8 ", lossy_body)), (PixelSize { 640, 480 }));
    std::string no_start = lossy_body;
    no_start[7] = 0;
    EXPECT_FALSE(webp_size(riff("VP8 ", no_start)));
    // Lossless: signature 0x2F then 14-bit width − 1 and height − 1.
    std::uint32_t const bits = (400 - 1) | (300 - 1) << 14;
    EXPECT_EQ(webp_size(riff("VP8L", le32s(0) + "\x2F" + le32s(bits))), (PixelSize { 400, 300 }));
    // Extended: 24-bit canvas width − 1 and height − 1.
    std::string extended = le32s(10) + le32s(0x10);
    extended += std::string("\x1F\x4E\x00", 3) + std::string("\x0F\x27\x00", 3); // 19999 and 9999
    EXPECT_EQ(webp_size(riff("VP8X", extended)), (PixelSize { 20000, 10000 }));
    // Dropping the 30th byte cuts the last byte of the height, and an ALPH chunk is not a kind
    // with a size here.
    EXPECT_FALSE(webp_size(riff("VP8X", extended).substr(0, 29)));
    EXPECT_FALSE(webp_size(riff("ALPH", extended)));
}

TEST(Header, JsonNumberAfterKey)
{
    // The key must be followed by optional whitespace, a colon, more whitespace and unsigned
    // digits that fit in 32 bits. A quoted value, a missing colon or 2^32 gives nullopt.
    // "\"widths\"" never matches because the key includes its closing quote. The text is scanned,
    // not parsed, so a key after the object's end is still found.
    struct Case {
        std::string text;
        std::optional<std::uint32_t> width;
    } const cases[] = {
        { R"({"width": 1920, "height":1080})", 1920 },
        { "{\"width\":\n\t  7}", 7 },
        { R"({"width": "12"})", std::nullopt },
        { R"({"width" 12})", std::nullopt },
        { R"({"width": 4294967295})", 4294967295u },
        { R"({"width": 4294967296})", std::nullopt },
        { R"({"widths": 5, "width": 6})", 6 },
        { R"({"name": "x"} "width": 3)", 3 },
        { "", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(json_number_after_key(c.text, "\"width\""), c.width) << c.text;
}

TEST(Sniff, ContentDecidesTheDecoder)
{
    // Only the leading magic bytes decide the format. GIF, WebP and TGA come back as Unknown, so
    // none of them is passed to a decoder.
    EXPECT_EQ(sniff_format("\xFF\xD8\xFF\xE0"), SourceFormat::Jpeg);
    EXPECT_EQ(sniff_format("\x89PNG\r\n\x1a\nxxxx"), SourceFormat::Png);
    EXPECT_EQ(sniff_format(std::string("II*\0", 4)), SourceFormat::Tiff);
    EXPECT_EQ(sniff_format(std::string("MM\0*", 4)), SourceFormat::Tiff);
    EXPECT_EQ(sniff_format("BM...."), SourceFormat::Bmp);
    EXPECT_EQ(sniff_format(std::string("\0\0\1\0\1\0", 6)), SourceFormat::Ico);
    EXPECT_EQ(sniff_format("GIF89a"), SourceFormat::Unknown);
    EXPECT_EQ(sniff_format("RIFF....WEBP"), SourceFormat::Unknown);
    EXPECT_EQ(sniff_format(tga_head(2, 2)), SourceFormat::Unknown);
}

} // namespace
