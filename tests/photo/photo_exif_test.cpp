/*
 * Checks parse_exif_block on TIFF blocks that ExifBuilder writes in both byte orders, read_exif on
 * JPEG files written to a temporary folder, and apply_exif_orientation on a small grey image. The
 * cases cover three things: the labels built from rationals and text, the block readers' handling
 * of offsets, counts and truncation, and the rules that decide which JPEG segment is read. A block
 * without an orientation tag gives 1, while read_exif gives 0 when the file yields no EXIF at all.
 */
#include "photo_test_support.h"

#include "photo/image.h"
#include "photo/photo_exif.h"

#include <gtest/gtest.h>

using namespace vone::photo;
using namespace vone::test;

namespace {

// EXIF ASCII values carry their own terminating NUL, so the entry counts in the tests include it.
std::string ascii(std::string const& text) { return text + std::string(1, '\0'); }

PhotoExif parse(ExifBuilder const& b)
{
    std::string const block = b.build();
    return parse_exif_block(block);
}

// The expectations show how the labels round. 10/4000 reduces to "1/400 s", 7.99 becomes "f/8"
// with no ".0", 4.1 mm becomes "4 mm", 4.5 mm becomes "5 mm", 1/3 mm becomes "0 mm", and 1/40
// becomes "f/0".
TEST(ExifBlock, LabelsAndRoundingInBothByteOrders)
{
    struct Case {
        std::uint32_t exposure_n, exposure_d;
        std::string shutter;
        std::uint32_t f_n, f_d;
        std::string f_number;
        std::uint32_t focal_n, focal_d;
        std::string focal;
    } const cases[] = {
        { 1, 250, "1/250 s", 28, 10, "f/2.8", 50, 1, "50 mm" },
        { 10, 4000, "1/400 s", 80, 10, "f/8", 41, 10, "4 mm" },
        { 3, 2, "1.5 s", 799, 100, "f/8", 1, 3, "0 mm" },
        { 1, 1, "1.0 s", 71, 10, "f/7.1", 45, 10, "5 mm" },
        { 0, 1, "", 0, 0, "", 0, 0, "" },       // a zero numerator or denominator leaves the labels out
        { 1, 3000000000u, "1/3000000000 s", 1, 40, "f/0", 9, 2, "5 mm" },
        { 25, 10, "2.5 s", 35, 10, "f/3.5", 1, 2, "1 mm" },
    };
    for (bool big : { false, true }) {
        for (auto const& c : cases) {
            ExifBuilder b;
            b.big = big;
            // The data offsets depend on the directories, so they are laid out first.
            b.exif = { { 0x829A, 5, 1, 0 }, { 0x829D, 5, 1, 0 }, { 0x920A, 5, 1, 0 } };
            // Each rational takes 8 bytes of the data area. In little-endian order the directories
            // end at 26 + 42 = 68, so the three rationals sit at offsets 68, 76 and 84.
            b.exif[0].value = b.add_data(b.rational(c.exposure_n, c.exposure_d));
            b.exif[1].value = b.add_data(b.rational(c.f_n, c.f_d));
            b.exif[2].value = b.add_data(b.rational(c.focal_n, c.focal_d));
            auto const exif = parse(b);
            SCOPED_TRACE(std::string(big ? "MM " : "II ") + c.shutter);
            EXPECT_EQ(exif.shutter, c.shutter);
            EXPECT_EQ(exif.f_number, c.f_number);
            EXPECT_EQ(exif.focal_length, c.focal);
            // None of these blocks has an orientation tag, so the parser's default of 1 is what
            // comes back.
            EXPECT_EQ(exif.orientation, 1);
        }
    }
}

// The camera label joins make and model with a space unless the model already begins with the
// make. Trailing spaces and NULs are trimmed, and an empty make leaves just the model.
TEST(ExifBlock, CameraDatesIsoAndOrientation)
{
    struct Case {
        std::string make, model, camera;
    } const cases[] = {
        { "Canon", "Canon EOS 80D", "Canon EOS 80D" },
        { "NIKON CORPORATION", "NIKON D750", "NIKON CORPORATION NIKON D750" },
        { "Apple", "iPhone 12", "Apple iPhone 12" },
        { std::string("Canon  \0\0\0", 10), "", "Canon" },
        { "Apple", std::string("WWL ION230\0F", 12), "Apple WWL ION230" }, // what follows the first NUL is not text
        { "", "X100", "X100" },
        { "", "", "" },
    };
    for (auto const& c : cases) {
        ExifBuilder b;
        b.big = true;
        b.ifd0 = { { 0x010F, 2, std::uint32_t(c.make.size() + 1), 0 }, { 0x0110, 2, std::uint32_t(c.model.size() + 1), 0 },
            { 0x0112, 3, 1, 6 }, { 0x0132, 2, 20, 0 } };
        b.exif = { { 0x8827, 3, 1, 100 }, { 0x9003, 2, 20, 0 } };
        // The four dots lie past the entry's count, so they show up only if a reader ignores the
        // count.
        b.ifd0[0].value = b.add_data(ascii(c.make) + "....");
        b.ifd0[1].value = b.add_data(ascii(c.model) + "....");
        b.ifd0[3].value = b.add_data(ascii("2001:01:01 01:01:01"));
        b.exif[1].value = b.add_data(ascii("2020:02:02 02:02:02"));
        auto const exif = parse(b);
        EXPECT_EQ(exif.camera, c.camera) << c.model;
        // DateTimeOriginal from the EXIF directory wins over the IFD0 DateTime.
        EXPECT_EQ(exif.date_taken, "2020:02:02 02:02:02");
        EXPECT_EQ(exif.iso, "ISO 100");
        EXPECT_EQ(exif.orientation, 6);
    }

    // DateTime is kept when DateTimeOriginal is empty; an ISO of 0 gives no label; short text inline.
    ExifBuilder b;
    // The builder's default byte order is little-endian, and the 4-byte Make fits in the value
    // field itself.
    b.ifd0 = { { 0x0132, 2, 20, 0 }, { 0x010F, 2, 4, 0 } };
    // A one-byte ASCII value is inline and all zero, so DateTimeOriginal reads as empty.
    b.exif = { { 0x8827, 3, 1, 0 }, { 0x9003, 2, 1, 0 } };
    b.ifd0[0].value = b.add_data(ascii("2001:01:01 01:01:01"));
    // The letters land in this order only because the block is little-endian, which writes the low
    // byte first.
    b.ifd0[1].value = 'A' | 'b' << 8 | 'c' << 16; // "Abc" and its NUL inside the value field
    auto const exif = parse(b);
    EXPECT_EQ(exif.date_taken, "2001:01:01 01:01:01");
    EXPECT_EQ(exif.iso, "");
    EXPECT_EQ(exif.camera, "Abc");
}

TEST(ExifBlock, DamagedBlocksAreReadEntryByEntry)
{
    // A bad byte-order mark, an empty block and a two-byte block all fall back to orientation 1.
    EXPECT_EQ(parse_exif_block("XX\0\0\0\0\0\0").orientation, 1);
    EXPECT_EQ(parse_exif_block("").orientation, 1);
    EXPECT_EQ(parse_exif_block("II").orientation, 1);

    // Offsets past the block, and one that wraps around 32 bits, are ignored one by one.
    ExifBuilder b;
    b.ifd0 = { { 0x010F, 2, 100, 0xFFFFFFF0 }, { 0x0110, 2, 6, 0 }, { 0x0112, 3, 1, 3 } };
    b.exif = { { 0x829A, 5, 1, 0xFFFFFFFC }, { 0x829D, 5, 1, 0 } };
    b.ifd0[1].value = b.add_data(ascii("Model"));
    b.exif[1].value = b.add_data(b.rational(28, 10));
    auto exif = parse(b);
    // The make is dropped because its offset plus count wraps, so the camera label comes from the
    // model alone.
    EXPECT_EQ(exif.camera, "Model");
    EXPECT_EQ(exif.shutter, "");
    EXPECT_EQ(exif.f_number, "f/2.8");
    EXPECT_EQ(exif.orientation, 3);

    // A block cut inside the directory keeps the entries that lie wholly in it.
    std::string const whole = b.build();
    // The cut falls at 8 + 2 + 24 + 5 = 39 bytes, inside the third IFD0 entry (orientation). The
    // model's data and the EXIF directory both lie beyond the cut.
    exif = parse_exif_block(std::string_view(whole).substr(0, 8 + 2 + 12 * 2 + 5));
    EXPECT_EQ(exif.orientation, 1);
    EXPECT_EQ(exif.f_number, "");

    // An EXIF pointer past the block, and an IFD0 offset past the block.
    ExifBuilder far;
    // An EXIF pointer that cannot be followed does not stop the other IFD0 entries from being
    // read.
    far.ifd0 = { { 0x8769, 4, 1, 0x7FFFFFFF }, { 0x0112, 3, 1, 8 } };
    EXPECT_EQ(parse(far).orientation, 8);
    std::string header = "MM";
    put16(header, 42, true);
    put32(header, 0xFFFFFFFF, true);
    // The header alone is 8 bytes long, so the IFD0 offset 0xFFFFFFFF points outside the block.
    EXPECT_EQ(parse_exif_block(header).orientation, 1);
}

TEST(ExifBlock, AtMost128EntriesPerDirectory)
{
    ExifBuilder b;
    for (int i = 0; i < 128; ++i)
        b.ifd0.push_back({ 0x0001, 3, 1, 0 });
    b.ifd0.push_back({ 0x0112, 3, 1, 8 }); // the 129th entry
    // The 128 filler entries use a tag the parser does not use, so the orientation entry is seen
    // only if it lies within the first 128 entries.
    EXPECT_EQ(parse(b).orientation, 1);
    b.ifd0.erase(b.ifd0.begin());
    EXPECT_EQ(parse(b).orientation, 8); // now the 128th
    // A count of 500 is read as 128 entries and never past the block.
    std::string block = b.build();
    // Bytes 8 and 9 hold the IFD0 entry count in little-endian order (500 is 0x01F4). The real
    // directory holds 128 entries.
    block[8] = static_cast<char>(500 & 0xFF);
    block[9] = static_cast<char>(500 >> 8);
    EXPECT_EQ(parse_exif_block(block).orientation, 8);
}

// The fixture gives each test its own temporary folder through root().
class ExifFile : public TempDir { };

TEST_F(ExifFile, FirstExifSegmentDecides)
{
    ExifBuilder b;
    b.ifd0 = { { 0x0112, 3, 1, 6 } };
    // read_exif takes an APP1 segment as EXIF only when its payload starts with "Exif" and two
    // NULs. The XMP payload below also uses code 0xE1 but has a different prefix.
    std::string const exif_payload = std::string("Exif\0\0", 6) + b.build();
    ExifBuilder other;
    other.ifd0 = { { 0x0112, 3, 1, 3 } };
    std::string const xmp = "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + "<x/>";

    struct Case {
        std::string name;
        std::string bytes;
        unsigned orientation;
    } const cases[] = {
        { "xmp then exif", jpeg_with_segments({ { 0xE0, "JFIF" }, { 0xE1, xmp }, { 0xE1, exif_payload } }), 6 },
        { "two exif", jpeg_with_segments({ { 0xE1, exif_payload }, { 0xE1, std::string("Exif\0\0", 6) + other.build() } }), 6 },
        { "no exif", jpeg_with_segments({ { 0xE0, "JFIF" } }), 0 },
        { "scan first", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6) + exif_payload, 0 },
        { "png", "\x89PNG\r\n\x1a\n", 0 },
        { "bad marker", "\xFF\xD8\x00\xE1\x00\x10", 0 },
        { "short length", "\xFF\xD8\xFF\xE1\x00\x01", 0 },
        { "cut payload", std::string("\xFF\xD8\xFF\xE1\x01\x00Exif\0\0", 12), 0 },
        { "exif past the first block", jpeg_with_segments({ { 0xE0, std::string(65000, 'p') }, { 0xE0, std::string(9000, 'q') }, { 0xE1, exif_payload } }), 6 },
        { "exif across the first block", jpeg_with_segments({ { 0xE0, std::string(65500, 'p') }, { 0xE1, exif_payload } }), 6 },
    };
    for (auto const& c : cases) {
        auto const path = root() / "f.jpg";
        write_bytes(path, c.bytes);
        // The cases show the rules: the first EXIF segment wins (6, not 3), a scan marker ends the
        // search, and a bad marker byte, a length under 2 or a payload cut off by the end of the
        // file each give 0. In the last case the EXIF segment starts at byte 65506 and ends past
        // 65536.
        EXPECT_EQ(read_exif(path).orientation, c.orientation) << c.name;
    }

    // Exif after 24 other segments is not looked at; the 24th segment still is.
    std::vector<std::pair<int, std::string>> segments(23, { 0xE0, "pad" });
    segments.push_back({ 0xE1, exif_payload });
    write_bytes(root() / "g.jpg", jpeg_with_segments(segments));
    EXPECT_EQ(read_exif(root() / "g.jpg").orientation, 6);
    segments.insert(segments.begin(), { 0xE0, "pad" });
    write_bytes(root() / "h.jpg", jpeg_with_segments(segments));
    EXPECT_EQ(read_exif(root() / "h.jpg").orientation, 0);
}

TEST_F(ExifFile, SpecialFilesAreNotRead)
{
    auto const fifo = root() / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_exif(fifo).orientation, 0); // would block forever if it were opened for reading
    // A character device and a path with an embedded NUL byte both yield 0.
    EXPECT_EQ(read_exif(std::string("/dev/zero")).orientation, 0);
    EXPECT_EQ(read_exif(std::string((root() / "a.jpg").string() + std::string(1, '\0') + "x")).orientation, 0);
}

// Orientations 5 to 8 swap width and height. Orientation 6, for example, turns the rows 1 2 3 / 4
// 5 6 into 4 1 / 5 2 / 6 3. The value 9 is out of range and leaves the image unchanged.
TEST(ExifOrientation, EightOrientationsOfAThreeByTwoImage)
{
    // Pixels numbered 1..6, one grey sample each:  1 2 3
    //                                               4 5 6
    Image image = Image::blank(3, 2, 1, 8);
    for (int i = 0; i < 6; ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i + 1);
    struct Case {
        unsigned orientation;
        std::uint32_t w, h;
        std::vector<std::uint8_t> pixels;
    } const cases[] = {
        { 1, 3, 2, { 1, 2, 3, 4, 5, 6 } },
        { 2, 3, 2, { 3, 2, 1, 6, 5, 4 } },
        { 3, 3, 2, { 6, 5, 4, 3, 2, 1 } },
        { 4, 3, 2, { 4, 5, 6, 1, 2, 3 } },
        { 5, 2, 3, { 1, 4, 2, 5, 3, 6 } },
        { 6, 2, 3, { 4, 1, 5, 2, 6, 3 } },
        { 7, 2, 3, { 6, 3, 5, 2, 4, 1 } },
        { 8, 2, 3, { 3, 6, 2, 5, 1, 4 } },
        { 9, 3, 2, { 1, 2, 3, 4, 5, 6 } },
    };
    for (auto const& c : cases) {
        Image const out = apply_exif_orientation(image, c.orientation);
        EXPECT_EQ(out.width, c.w) << c.orientation;
        EXPECT_EQ(out.height, c.h) << c.orientation;
        EXPECT_EQ(out.pixels, c.pixels) << c.orientation;
    }
}

} // namespace
