// Our own BMP reader and writer: 1/4/8-bit palettes, RLE4 and RLE8, 16/24/32-bit with or without bit
// fields, rows stored upward or downward. Written files are 24-bit.
#include "bmp_codec_internal.h"
#include "image_codec.h"
#include "texts.h"
#include "decode_budget.h"

#include <bit>
#include <cstring>

namespace vone::photo {

namespace {

// Compression codes from the header's compression field; any other value is rejected later as
// damaged.
constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

std::uint32_t byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t le16(std::string_view b, std::size_t i) { return byte_at(b, i) | byte_at(b, i + 1) << 8; }
// Little-endian reads with no bounds check of their own; each caller checks the size it needs
// beforehand.
std::uint32_t le32(std::string_view b, std::size_t i) { return le16(b, i) | le16(b, i + 2) << 16; }

Error damaged() { return Error { std::string(texts::IMAGE_DAMAGED) }; }

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // The shift is the mask's lowest set bit and bits its width; wider masks keep only their top 8
    // bits, so 0x3FF00000 (10 bits at shift 20) becomes shift 22, 8 bits, mask 0xFF << 22.
    explicit Channel(std::uint32_t m = 0)
        : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            bits = std::popcount(m >> shift);
            if (bits > 8) {
                shift += bits - 8;
                bits = 8;
                mask = (0xFFu << shift);
            }
        }
    }

    std::uint8_t read(std::uint32_t value) const
    {
        if (!mask)
            return 0;
        std::uint32_t const v = (value & mask) >> shift;
        std::uint32_t const max = (1u << bits) - 1;
        // Scales with rounding to 0..255: for a 5-bit field, 31 gives (7905 + 15) / 31 = 255 and
        // 16 gives (4080 + 15) / 31 = 132.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

// Runs of RLE-coded indexes drawn into an index plane, bottom row first as stored.
bool expand_rle(std::string_view data, std::uint32_t width, std::uint32_t height, bool four_bits, std::vector<std::uint8_t>& indexes)
{
    // The plane starts at index 0, so pixels skipped by a delta or left by data that ends early
    // take palette entry 0.
    indexes.assign(std::size_t(width) * height, 0);
    std::size_t at = 0;
    std::uint32_t x = 0, y = 0;
    // Out-of-range writes are dropped but still advance x, so an overlong run cannot spill into
    // the next row.
    auto put = [&](std::uint8_t index) {
        if (x < width && y < height)
            indexes[std::size_t(y) * width + x] = index;
        ++x;
    };
    // Running out of pairs or rows ends the loop with success: truncated data decodes, and the
    // missing pixels keep index 0.
    while (at + 1 < data.size() && y < height) {
        std::uint32_t const count = byte_at(data, at), value = byte_at(data, at + 1);
        at += 2;
        // An encoded run repeats one byte count times; in RLE4 the byte holds two indexes, high
        // nibble first, that alternate.
        if (count > 0) {
            for (std::uint32_t i = 0; i < count; ++i)
                put(static_cast<std::uint8_t>(four_bits ? (i % 2 ? value & 0x0F : value >> 4) : value));
            continue;
        }
        // A zero count is an escape: 0 ends the line, 1 ends the bitmap, 2 is a delta of x and y,
        // and any larger value starts an absolute run of that many indexes.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 1 >= data.size())
                return false;
            x += byte_at(data, at);
            y += byte_at(data, at + 1);
            at += 2;
        } else {
            std::size_t const bytes = four_bits ? (value + 1) / 2 : value;
            if (at + bytes > data.size())
                return false;
            for (std::uint32_t i = 0; i < value; ++i) {
                std::uint32_t const b = byte_at(data, at + (four_bits ? i / 2 : i));
                put(static_cast<std::uint8_t>(four_bits ? (i % 2 ? b & 0x0F : b >> 4) : b));
            }
            // Absolute runs are padded to an even byte count: 3 RLE8 indexes take 3 bytes and
            // advance 4, and 5 RLE4 indexes take 3 bytes and also advance 4.
            at += (bytes + 1) & ~std::size_t(1);
        }
    }
    return true;
}

} // namespace

Result<Image> decode_dib(std::string_view dib, std::string_view file, std::uint64_t pixel_offset, DibRole role)
{
    // The smallest header, the 12-byte core header, must be present just to read its size.
    if (dib.size() < 12)
        return damaged();
    std::uint32_t const header_size = le32(dib, 0);
    if (header_size < 12 || header_size > dib.size())
        return damaged();
    std::int64_t width, height;
    std::uint32_t bits, compression = BI_RGB, colours_used = 0;
    // The 12-byte core header holds an unsigned 16-bit width and a signed 16-bit height; the other
    // headers are at least 40 bytes, with signed 32-bit dimensions and the compression and
    // palette-count fields.
    bool const core = header_size == 12;
    if (core) {
        width = le16(dib, 4);
        height = static_cast<std::int16_t>(le16(dib, 6));
        bits = le16(dib, 10);
    } else {
        if (header_size < 40)
            return damaged();
        width = static_cast<std::int32_t>(le32(dib, 4));
        height = static_cast<std::int32_t>(le32(dib, 8));
        bits = le16(dib, 14);
        compression = le32(dib, 16);
        colours_used = le32(dib, 32);
    }
    // A negative height marks rows stored top to bottom; the height itself is its absolute value.
    bool const top_down = height < 0;
    if (top_down)
        height = -height;
    if (role == DibRole::IconEntry)
        height /= 2; // the colour rows, then as many rows of the transparency mask
    if (width <= 0 || height <= 0)
        return damaged();
    // The size check comes before any buffer is allocated.
    if (!within_decode_limits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 4))
        return Error { std::string(texts::IMAGE_TOO_LARGE) };
    auto const w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);

    // Masks: given after a 40-byte header with BI_BITFIELDS, or inside the larger headers.
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    std::uint64_t palette_at = header_size;
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        // Headers of 52 bytes or more hold the masks at offset 40; a 40-byte header is followed by
        // them, and the palette then starts after them.
        std::uint64_t const masks_at = header_size >= 52 ? 40 : header_size;
        std::uint64_t const mask_count = compression == BI_ALPHABITFIELDS ? 4 : 3;
        if (masks_at + mask_count * 4 > dib.size())
            return damaged();
        red = le32(dib, masks_at);
        green = le32(dib, masks_at + 4);
        blue = le32(dib, masks_at + 8);
        // Alpha is taken from the fourth mask only with BI_ALPHABITFIELDS or a header of at least
        // 56 bytes, which covers it.
        if (mask_count == 4 || header_size >= 56)
            alpha = le32(dib, masks_at + 12);
        if (header_size == 40)
            palette_at += mask_count * 4;
    } else if (bits == 16) {
        // Without bit fields, 16-bit pixels are 5-5-5 with the top bit unused.
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    } else if (bits == 24 || bits == 32) {
        red = 0xFF0000, green = 0xFF00, blue = 0xFF;
        // Icons keep their transparency in the fourth byte of 32-bit pixels.
        if (bits == 32 && role == DibRole::IconEntry)
            alpha = 0xFF000000;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return damaged();
    bool const rle = compression == BI_RLE8 || compression == BI_RLE4;
    if ((compression == BI_RLE8 && bits != 8) || (compression == BI_RLE4 && bits != 4))
        return damaged();
    if (!rle && compression != BI_RGB && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS)
        return damaged();

    std::vector<std::array<std::uint8_t, 3>> palette;
    // A palette only for 8 bits or fewer: colours_used when it is non-zero and fits, else 2^bits;
    // so an 8-bit image with 0 gives 256 entries, 16 gives 16, and 300 gives 256.
    std::uint64_t const entries = bits > 8 ? 0 : colours_used && colours_used <= (1u << bits) ? colours_used : (1u << bits);
    // Core headers use 3-byte palette entries; later headers use 4 bytes, the fourth unused.
    std::uint64_t const entry_size = core ? 3 : 4;
    // In an icon the pixels follow the header and the palette directly.
    if (role == DibRole::IconEntry)
        pixel_offset = palette_at + entries * entry_size;
    if (bits <= 8) {
        for (std::uint64_t i = 0; i < entries; ++i) {
            std::uint64_t const at = palette_at + i * entry_size;
            // A palette cut off by the end of the header data stops early; only having no entry at
            // all is an error.
            if (at + 3 > dib.size())
                break;
            // Entries are stored blue, green, red and kept as red, green, blue.
            palette.push_back({ static_cast<std::uint8_t>(byte_at(dib, at + 2)), static_cast<std::uint8_t>(byte_at(dib, at + 1)),
                static_cast<std::uint8_t>(byte_at(dib, at)) });
        }
        if (palette.empty())
            return damaged();
    }
    // An offset exactly at the end gives empty pixel data, which the raster size check below
    // rejects for uncompressed images.
    if (pixel_offset > file.size())
        return damaged();
    std::string_view const data = file.substr(pixel_offset);

    Channel const r(red), g(green), b(blue), a(alpha);
    bool const has_alpha = alpha != 0;
    // Icons always get an alpha channel, so their 1-bit mask has somewhere to go.
    std::uint8_t const channels = has_alpha || role == DibRole::IconEntry ? 4 : 3;
    // The budget is reserved for the full pixel buffer and then kept by the image it covers.
    auto budget = reserve_decoded_bytes(std::uint64_t(w) * h * channels);
    Image image = Image::blank(w, h, channels, 8);
    image.budget = std::move(budget);
    auto pixel = [&](std::uint32_t x, std::uint32_t stored_row) {
        // Bottom-up files store the last image row first, so stored row 0 maps to y = h - 1.
        std::uint32_t const y = top_down ? stored_row : h - 1 - stored_row;
        return image.pixels.data() + (std::size_t(y) * w + x) * image.channels;
    };
    auto put_index = [&](std::uint8_t* o, std::uint32_t index) {
        // An index past the end of the palette falls back to entry 0 instead of reading out of
        // bounds.
        auto const& colour = palette[index < palette.size() ? index : 0];
        o[0] = colour[0];
        o[1] = colour[1];
        o[2] = colour[2];
        if (image.channels == 4)
            o[3] = 255;
    };

    // Stored rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, which rounds up to 3
    // words, or 12 bytes.
    std::uint64_t const row_size = ((std::uint64_t(w) * bits + 31) / 32) * 4;
    if (rle) {
        std::vector<std::uint8_t> indexes;
        if (!expand_rle(data, w, h, compression == BI_RLE4, indexes))
            return damaged();
        for (std::uint32_t row = 0; row < h; ++row)
            for (std::uint32_t x = 0; x < w; ++x)
                put_index(pixel(x, row), indexes[std::size_t(row) * w + x]);
    } else {
        // The whole padded raster must be present before any row is read.
        if (row_size * h > data.size())
            return damaged();
        for (std::uint32_t row = 0; row < h; ++row) {
            std::string_view const line = data.substr(row_size * row, row_size);
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint8_t* o = pixel(x, row);
                if (bits <= 8) {
                    std::uint64_t const bit = std::uint64_t(x) * bits;
                    // Indexes are packed from the most significant bit: at 4 bits, x = 1 starts at
                    // bit 4, so the shift is 8 - 4 - 4 = 0 and the low nibble is taken.
                    std::uint32_t const value = (byte_at(line, bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    put_index(o, value);
                    continue;
                }
                // 24-bit pixels are assembled as blue | green << 8 | red << 16, matching the
                // default 0xFF0000, 0xFF00, 0xFF masks.
                std::uint32_t value = bits == 16 ? le16(line, x * 2)
                    : bits == 24                ? byte_at(line, x * 3) | byte_at(line, x * 3 + 1) << 8 | byte_at(line, x * 3 + 2) << 16
                                                : le32(line, x * 4);
                o[0] = r.read(value);
                o[1] = g.read(value);
                o[2] = b.read(value);
                if (image.channels == 4)
                    o[3] = has_alpha ? a.read(value) : 255;
            }
        }
    }

    // Icons below 32 bits carry a 1-bit mask after the colour rows: a set bit is a transparent pixel.
    if (role == DibRole::IconEntry && !has_alpha) {
        // Mask rows hold one bit per pixel, padded to 4 bytes: a width of 16 needs 2 bytes and
        // takes 4.
        std::uint64_t const mask_row = ((std::uint64_t(w) + 31) / 32) * 4;
        // For RLE data the mask start is the end of the data, so the check below fails and RLE
        // icons keep full opacity.
        std::uint64_t const mask_at = rle ? data.size() : row_size * h;
        // A missing or short mask leaves every pixel opaque rather than failing the decode.
        if (mask_at + mask_row * h <= data.size()) {
            for (std::uint32_t row = 0; row < h; ++row)
                for (std::uint32_t x = 0; x < w; ++x)
                    if ((byte_at(data, mask_at + mask_row * row + x / 8) >> (7 - x % 8)) & 1)
                        pixel(x, row)[3] = 0;
        }
    }
    return image;
}

Result<Image> decode_bmp(std::string_view bytes)
{
    // The 14-byte file header starts with "BM" and carries the pixel data's offset at byte 10; the
    // header that follows it is the DIB.
    if (bytes.size() < 18 || !bytes.starts_with("BM"))
        return damaged();
    return decode_dib(bytes.substr(14), bytes, le32(bytes, 10), DibRole::File);
}

Result<std::string> encode_bmp(Image const& image)
{
    Image const rgb = to_rgb8(image);
    // Rows are padded to 4 bytes: width 5 gives 15 bytes, padded to 16.
    std::uint64_t const row_size = (std::uint64_t(rgb.width) * 3 + 3) & ~std::uint64_t(3);
    std::uint64_t const data_size = row_size * rgb.height;
    // The file size field is 32 bits, so a file that would exceed it is refused, as is an empty
    // image.
    if (rgb.width == 0 || rgb.height == 0 || data_size + 54 > 0xFFFFFFFFu)
        return Error { "Dimensions d'image invalides pour BMP" };
    // The zero fill leaves compression at BI_RGB, the palette counts at 0 and every row's padding
    // at zero.
    std::string out(54 + data_size, '\0');
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<char>(v & 0xFF);
        out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<std::uint32_t>(out.size()));
    // The pixels start right after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, rgb.width);
    // A positive height means bottom-up storage, so the loop below writes the last image row
    // first.
    put32(22, rgb.height);
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<std::uint32_t>(data_size));
    put32(38, 2835); // 72 dots per inch
    put32(42, 2835);
    for (std::uint32_t y = 0; y < rgb.height; ++y) {
        std::uint8_t const* in = rgb.pixels.data() + std::size_t(rgb.height - 1 - y) * rgb.row_bytes();
        char* o = out.data() + 54 + row_size * y;
        for (std::uint32_t x = 0; x < rgb.width; ++x) {
            // Each pixel goes out as blue, green, red, the order BMP stores.
            o[x * 3] = static_cast<char>(in[x * 3 + 2]);
            o[x * 3 + 1] = static_cast<char>(in[x * 3 + 1]);
            o[x * 3 + 2] = static_cast<char>(in[x * 3]);
        }
    }
    return out;
}

} // namespace vone::photo
