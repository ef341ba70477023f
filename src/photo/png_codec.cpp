// PNG through libpng: palettes with transparency become alpha, 16-bit samples are kept.
#include "image_codec.h"
#include "texts.h"
#include "decode_budget.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace vone::photo {

namespace {

// Cursor over the PNG bytes in memory; at counts the bytes already handed to libpng and never
// passes bytes.size().
struct MemoryReader {
    std::string_view bytes;
    std::size_t at = 0;
};

// Holds libpng's error text in a fixed array, filled by on_error and read after the jump back;
// snprintf cuts longer messages to 255 characters.
struct Failure {
    char message[256] = "";
};

// libpng's error handler must not return, so it stores the message and longjmps to the setjmp in
// decode_into or encode_into, which turn it into the failure text.
void on_error(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors end a decode or encode.
void on_warning(png_structp, png_const_charp) { }

// A request for more bytes than remain raises a libpng error, so a truncated file ends through
// on_error with "fin de fichier inattendue".
void read_bytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->bytes.size() - reader->at < count)
        png_error(png, "fin de fichier inattendue");
    std::memcpy(out, reader->bytes.data() + reader->at, count);
    reader->at += count;
}

// Appends each encoded block to the std::string that encode_into registers as the I/O pointer.
void write_bytes(png_structp png, png_bytep data, png_size_t count)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char const*>(data), count);
}

void flush_nothing(png_structp) { }

// Frees the libpng structures on every return from decode_png, including when only png was made
// and info is still null.
struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct WriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStruct() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Every libpng call that may longjmp sits after the setjmp here; the image and row vector belong
// to the caller so that no destructor is skipped by a jump. False leaves the reason in failure.
bool decode_into(ReadStruct& s, MemoryReader& reader, Image& out, std::vector<png_bytep>& rows, std::string& failure)
{
    // Non-zero only when on_error jumps back here.
    if (setjmp(png_jmpbuf(s.png))) {
        failure = static_cast<Failure*>(png_get_error_ptr(s.png))->message;
        return false;
    }
    png_set_read_fn(s.png, &reader, read_bytes);
    // Oversized sides are rejected by libpng itself while reading the header, before any pixel
    // memory is made.
    png_set_user_limits(s.png, MAX_DECODED_SIDE, MAX_DECODED_SIDE);
    png_set_chunk_malloc_max(s.png, 64 * 1024 * 1024);
    png_read_info(s.png, s.info);
    png_uint_32 const width = png_get_image_width(s.png, s.info);
    png_uint_32 const height = png_get_image_height(s.png, s.info);
    // Bit depth before expansion, used only to choose the 16-bit byte swap.
    int const depth = png_get_bit_depth(s.png, s.info);
    png_set_expand(s.png); // palette to RGB, tRNS to alpha, grey below 8 bits to 8
    if (depth == 16)
        png_set_swap(s.png); // native byte order, the image type's layout
    // Lets png_read_image return whole rows for interlaced images too.
    png_set_interlace_handling(s.png);
    // After this the channel count and depth include the expansions: a palette image with tRNS
    // reports 4 channels at 8 bits.
    png_read_update_info(s.png, s.info);
    int const channels = png_get_channels(s.png, s.info);
    int const out_depth = png_get_bit_depth(s.png, s.info);
    if (channels < 1 || channels > 4 || (out_depth != 8 && out_depth != 16)) {
        failure = texts::IMAGE_DAMAGED;
        return false;
    }
    // Bytes per pixel is channels times bytes per sample, e.g. RGBA at 16 bits gives 4 × 2 = 8.
    if (!within_decode_limits(width, height, std::uint64_t(channels) * (out_depth / 8))) {
        failure = texts::IMAGE_TOO_LARGE;
        return false;
    }
    // Filled in place: nothing with a destructor may be made inside the span a jump may leave.
    out.budget = reserve_decoded_bytes(std::uint64_t(width) * height * channels * (out_depth / 8));
    out.width = width;
    out.height = height;
    out.channels = static_cast<std::uint8_t>(channels);
    out.depth = static_cast<std::uint8_t>(out_depth);
    out.pixels.assign(std::size_t(width) * height * out.bytes_per_pixel(), 0);
    // One pointer per row into out.pixels, so libpng writes the pixels straight into the image.
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.pixels.data() + std::size_t(y) * out.row_bytes();
    png_read_image(s.png, rows.data());
    // Reads the chunks after the image data; a stream cut short here still fails through
    // read_bytes.
    png_read_end(s.png, nullptr);
    return true;
}

// Same jump layout as decode_into. Channel counts map 1 to grey, 2 to grey with alpha, 3 to RGB
// and any other count to RGBA.
bool encode_into(WriteStruct& s, Image const& image, std::string& bytes, std::vector<png_bytep>& rows, std::string& failure)
{
    if (setjmp(png_jmpbuf(s.png))) {
        failure = static_cast<Failure*>(png_get_error_ptr(s.png))->message;
        return false;
    }
    png_set_write_fn(s.png, &bytes, write_bytes, flush_nothing);
    int const colour = image.channels == 1 ? PNG_COLOR_TYPE_GRAY
        : image.channels == 2            ? PNG_COLOR_TYPE_GRAY_ALPHA
        : image.channels == 3            ? PNG_COLOR_TYPE_RGB
                                         : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(s.png, s.info, image.width, image.height, image.depth, colour, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    // Set after the header so 16-bit samples held in native order are written as PNG's big-endian
    // samples.
    if (image.depth == 16)
        png_set_swap(s.png);
    rows.resize(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.pixels.data() + std::size_t(y) * image.row_bytes());
    png_write_image(s.png, rows.data());
    png_write_end(s.png, nullptr);
    return true;
}

} // namespace

// A failure to make the libpng structures is reported as a damaged image.
Result<Image> decode_png(std::string_view bytes)
{
    Failure failure_text;
    ReadStruct s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure_text, on_error, on_warning);
    if (!s.png)
        return Error { std::string(texts::IMAGE_DAMAGED) };
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return Error { std::string(texts::IMAGE_DAMAGED) };
    MemoryReader reader { bytes };
    Image image;
    std::vector<png_bytep> rows;
    std::string failure;
    if (!decode_into(s, reader, image, rows, failure))
        return Error { failure };
    return image;
}

// Zero sides are refused before any libpng structure is made.
Result<std::string> encode_png(Image const& image)
{
    if (image.width == 0 || image.height == 0)
        return Error { "Dimensions d'image invalides pour PNG" };
    Failure failure_text;
    WriteStruct s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure_text, on_error, on_warning);
    if (!s.png)
        return Error { "Encodeur PNG indisponible" };
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return Error { "Encodeur PNG indisponible" };
    std::string bytes;
    std::vector<png_bytep> rows;
    std::string failure;
    if (!encode_into(s, image, bytes, rows, failure))
        return Error { failure };
    return bytes;
}

} // namespace vone::photo
