// TIFF through libtiff, from and to memory: decoded as 8-bit RGB or RGBA, written with LZW and the
// image's own depth.
#include "image_codec.h"
#include "texts.h"
#include "decode_budget.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <tiffio.h>

namespace vone::photo {

namespace {

// An in-memory file that libtiff's client callbacks reach through the handle. at is the shared
// read/write cursor, and writable gates write_proc.
struct MemoryFile {
    std::string bytes;
    std::uint64_t at = 0;
    bool writable = false;
};

// Copies from the cursor, fewer bytes near the end. With 10 bytes, at 8 and size 4, it copies 2,
// at becomes 10, and the next call returns 0.
tsize_t read_proc(thandle_t handle, tdata_t out, tsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (file->at >= file->bytes.size())
        return 0;
    auto const count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file->bytes.size() - file->at);
    std::memcpy(out, file->bytes.data() + file->at, count);
    file->at += count;
    return static_cast<tsize_t>(count);
}

// Writes past the end grow the buffer, and skipped bytes are zero-filled. With 3 bytes, at 5 and
// size 2, the buffer resizes to 7, with bytes 3 and 4 zero.
tsize_t write_proc(thandle_t handle, tdata_t data, tsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (!file->writable)
        return -1;
    auto const count = static_cast<std::uint64_t>(size);
    if (file->at + count > file->bytes.size())
        file->bytes.resize(file->at + count);
    std::memcpy(file->bytes.data() + file->at, data, count);
    file->at += count;
    return size;
}

// SEEK_SET or any other whence counts from 0. A target above 2^40 returns -1 and leaves the cursor
// unchanged. Seeking past the end is allowed, and reads there return 0.
toff_t seek_proc(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    std::uint64_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
    std::uint64_t const target = base + offset;
    if (target > (std::uint64_t(1) << 40))
        return static_cast<toff_t>(-1);
    file->at = target;
    return target;
}

// The MemoryFile belongs to the caller, so closing frees nothing. map_proc returning 0 means no
// mapping, so reads go through read_proc.
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int map_proc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmap_proc(thandle_t, tdata_t, toff_t) { }

using TiffPtr = std::unique_ptr<TIFF, decltype([](TIFF* t) { TIFFClose(t); })>;

// libtiff prints its complaints on the standard error stream unless told otherwise.
void silence_library()
{
    // call_once lets threads decoding at the same time install the handlers only once.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// The handle points at file, so file must outlive the returned TiffPtr, whose deleter calls
// TIFFClose.
TiffPtr open_memory(MemoryFile& file, char const* mode)
{
    silence_library();
    return TiffPtr(TIFFClientOpen("memory", mode, &file, read_proc, write_proc, seek_proc, close_proc, size_proc,
        map_proc, unmap_proc));
}

} // namespace

Result<Image> decode_tiff(std::string_view bytes)
{
    // file is declared before tiff, so the TIFF is closed before the bytes it reads are destroyed.
    MemoryFile file { std::string(bytes) };
    auto tiff = open_memory(file, "rm");
    if (!tiff)
        return Error { std::string(texts::IMAGE_DAMAGED) };
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    // Missing size tags leave 0. A zero dimension reports damage; any other failed check reports
    // the image too large.
    if (!within_decode_limits(width, height, 4))
        return Error { std::string(width && height ? texts::IMAGE_TOO_LARGE : texts::IMAGE_DAMAGED) };
    std::uint16_t extra_count = 0;
    std::uint16_t* extra_kinds = nullptr;
    // Without the tag the count defaults to 0. Any extra sample is taken as alpha.
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds);
    bool const has_alpha = extra_count > 0;
    // The RGBA reader premultiplies unassociated alpha; it is divided out again below.
    bool const unassociated = has_alpha && extra_kinds && extra_kinds[0] == EXTRASAMPLE_UNASSALPHA;
    // The raster and the picture are both alive at the end.
    auto budget = reserve_decoded_bytes(std::uint64_t(width) * height * (4 + (has_alpha ? 4 : 3)));
    std::vector<std::uint32_t> raster(std::size_t(width) * height);
    // TOPLEFT puts row 0 at the top, matching the image's row order.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        return Error { std::string(texts::IMAGE_DAMAGED) };
    Image image = Image::blank(width, height, has_alpha ? 4 : 3, 8);
    image.budget = std::move(budget);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        std::uint32_t const p = raster[i];
        std::uint8_t* o = image.pixels.data() + i * image.channels;
        o[0] = static_cast<std::uint8_t>(TIFFGetR(p));
        o[1] = static_cast<std::uint8_t>(TIFFGetG(p));
        o[2] = static_cast<std::uint8_t>(TIFFGetB(p));
        if (has_alpha) {
            std::uint32_t const a = TIFFGetA(p);
            o[3] = static_cast<std::uint8_t>(a);
            // Example: o = 100 and a = 128 give (25500 + 64) / 128 = 199. Alpha 0 and 255 need no
            // division and are skipped.
            if (unassociated && a > 0 && a < 255) {
                for (int c = 0; c < 3; ++c)
                    o[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (o[c] * 255u + a / 2) / a));
            }
        }
    }
    return image;
}

Result<std::string> encode_tiff(Image const& image)
{
    if (image.width == 0 || image.height == 0)
        return Error { "Dimensions d'image invalides pour TIFF" };
    // The inner block closes the TIFF before the bytes are moved out, so whatever closing writes
    // lands in the buffer first.
    MemoryFile file;
    file.writable = true;
    {
        auto tiff = open_memory(file, "w");
        if (!tiff)
            return Error { "Encodeur TIFF indisponible" };
        TIFF* t = tiff.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.height);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, image.channels);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, image.depth);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Three or more channels are written as RGB, and one or two as grey.
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, image.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        if (image.has_alpha()) {
            // Marked unassociated, which decode_tiff reads back by dividing out the
            // premultiplication.
            std::uint16_t kinds[1] = { EXTRASAMPLE_UNASSALPHA };
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
        }
        // Passing 0 lets libtiff pick the rows per strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        std::vector<std::uint8_t> row(image.row_bytes());
        for (std::uint32_t y = 0; y < image.height; ++y) {
            // libtiff may alter the row it is given (the predictor works in place), so it gets a copy.
            std::memcpy(row.data(), image.pixels.data() + std::size_t(y) * image.row_bytes(), row.size());
            if (TIFFWriteScanline(t, row.data(), y, 0) < 0)
                return Error { "Échec de l'encodage TIFF" };
        }
        if (!TIFFFlush(t))
            return Error { "Échec de l'encodage TIFF" };
    }
    return std::move(file.bytes);
}

} // namespace vone::photo
