// JPEG through libjpeg: decoding (CMYK and YCCK turned into RGB, optional DCT scaling) and baseline
// encoding.
#include "image_codec.h"
#include "texts.h"
#include "decode_budget.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace vone::photo {

namespace {

// libjpeg hands error_exit a pointer to base, so base must stay the first member for on_error to
// reach jump and message. message holds the last formatted error text.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default exit on fatal errors. The text is formatted into the manager, then
// control jumps back to the setjmp in decode_into or encode_into, which returns it as failure.
void on_error(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    manager->base.format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings and trace messages are dropped.
void on_message(j_common_ptr, int) { }

// Owned by decode_into's caller, so jpeg_destroy_decompress runs whether decoding returned
// normally or through the jump.
struct Decompressor {
    jpeg_decompress_struct info {};
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

struct Compressor {
    jpeg_compress_struct info {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The buffer that jpeg_mem_dest fills is released with std::free here, after the compressor
    // itself is destroyed.
    ~Compressor()
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

// The denominator n of the scale n/8 that keeps both sides at least twice their fitted size.
unsigned scale_numerator(std::uint32_t width, std::uint32_t height, std::uint32_t edge)
{
    // Returns n for a scale of n/8: the smallest n that still leaves each side at least twice its
    // size when fitted in an edge×edge box. Example: 4000×3000 with edge 500 fits to 500×375, so
    // 1000×750 is needed. n=1 gives 500×375, and n=2 gives 1000×750 and is chosen. Edge 0, or no
    // smaller n that fits, gives 8, which is full size.
    if (edge == 0)
        return 8;
    double const ratio = std::min(double(edge) / width, double(edge) / height);
    double const need_w = 2 * std::max(1.0, std::round(width * ratio));
    double const need_h = 2 * std::max(1.0, std::round(height * ratio));
    for (unsigned n = 1; n < 8; ++n) {
        if (std::ceil(width * n / 8.0) >= need_w && std::ceil(height * n / 8.0) >= need_h)
            return n;
    }
    return 8;
}

bool decode_into(Decompressor& d, ErrorManager& errors, std::string_view bytes, DecodeOptions options, Image& out, std::string& failure)
{
    // Everything with a destructor lives outside the span a jump may leave.
    std::vector<unsigned char> row;
    // A longjmp from on_error lands here with a nonzero value. row was made before this point, and
    // the Decompressor and the Image belong to the caller.
    if (setjmp(errors.jump)) {
        failure = errors.message;
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_error;
    errors.base.emit_message = on_message;
    jpeg_mem_src(&d.info, reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    // Sizes are checked from the header before any pixel memory is taken, assuming 4 bytes per
    // pixel.
    if (!within_decode_limits(d.info.image_width, d.info.image_height, 4)) {
        failure = texts::IMAGE_TOO_LARGE;
        return false;
    }
    bool const cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        d.info.out_color_space = JCS_CMYK;
    else if (d.info.jpeg_color_space == JCS_GRAYSCALE)
        d.info.out_color_space = JCS_GRAYSCALE;
    else
        d.info.out_color_space = JCS_RGB;
    d.info.scale_num = scale_numerator(d.info.image_width, d.info.image_height, options.fit_edge);
    d.info.scale_denom = 8;
    jpeg_start_decompress(&d.info);
    // CMYK is read as 4 components into row and written out as 3 RGB channels. Grey stays 1
    // channel, and everything else is decoded as RGB.
    std::uint8_t const channels = cmyk ? 3 : d.info.out_color_space == JCS_GRAYSCALE ? 1 : 3;
    // Filled in place: nothing with a destructor may be made inside the span a jump may leave.
    out.budget = reserve_decoded_bytes(std::uint64_t(d.info.output_width) * d.info.output_height * channels);
    out.width = d.info.output_width;
    out.height = d.info.output_height;
    out.channels = channels;
    out.depth = 8;
    out.pixels.assign(std::size_t(out.width) * out.height * channels, 0);
    row.resize(std::size_t(d.info.output_width) * d.info.output_components);
    bool const inverted = d.info.saw_Adobe_marker;
    while (d.info.output_scanline < d.info.output_height) {
        std::size_t const y = d.info.output_scanline;
        // Non-CMYK lines are decoded straight into their own row of the output image.
        unsigned char* target = cmyk ? row.data() : out.pixels.data() + y * out.row_bytes();
        JSAMPROW rows[1] = { target };
        jpeg_read_scanlines(&d.info, rows, 1);
        if (cmyk) {
            std::uint8_t* o = out.pixels.data() + y * out.row_bytes();
            for (std::size_t x = 0; x < d.info.output_width; ++x) {
                unsigned c = row[x * 4], m = row[x * 4 + 1], yy = row[x * 4 + 2], k = row[x * 4 + 3];
                // Files written by Adobe programs store the inks inverted.
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                // Each channel is the inverted ink scaled by the inverted black, then rounded. For
                // example, c=255 and k=128 give (32640+127)/255 = 128.
                o[x * 3] = static_cast<std::uint8_t>((c * k + 127) / 255);
                o[x * 3 + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
                o[x * 3 + 2] = static_cast<std::uint8_t>((yy * k + 127) / 255);
            }
        }
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

bool encode_into(Compressor& c, ErrorManager& errors, Image const& rgb, int quality, std::string& failure)
{
    // Failures in any libjpeg call below come back here through on_error.
    if (setjmp(errors.jump)) {
        failure = errors.message;
        return false;
    }
    jpeg_create_compress(&c.info);
    c.info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_error;
    errors.base.emit_message = on_message;
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = rgb.width;
    c.info.image_height = rgb.height;
    c.info.input_components = 3;
    c.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.info);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        // libjpeg takes non-const rows, but the compressor only reads them.
        JSAMPROW rows[1] = { const_cast<unsigned char*>(rgb.pixels.data() + std::size_t(c.info.next_scanline) * rgb.row_bytes()) };
        jpeg_write_scanlines(&c.info, rows, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

} // namespace

Result<Image> decode_jpeg(std::string_view bytes, DecodeOptions options)
{
    Decompressor d;
    ErrorManager errors {};
    Image image;
    std::string failure;
    if (!decode_into(d, errors, bytes, options, image, failure))
        return Error { failure };
    return image;
}

Result<std::string> encode_jpeg(Image const& image, int quality)
{
    // Every input is first brought to 8-bit RGB, the only layout encode_into writes.
    Image const rgb = to_rgb8(image);
    if (rgb.width == 0 || rgb.height == 0 || rgb.width > 65500 || rgb.height > 65500)
        return Error { "Dimensions d'image invalides pour JPEG" };
    Compressor c;
    ErrorManager errors {};
    std::string failure;
    if (!encode_into(c, errors, rgb, quality, failure))
        return Error { failure };
    // The compressed bytes are copied out before the Compressor frees its buffer.
    return std::string(reinterpret_cast<char const*>(c.buffer), c.size);
}

} // namespace vone::photo
