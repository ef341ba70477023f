/*
 * Reads pixel sizes from file headers without decoding any pixels. read_header_size takes an open
 * descriptor and a format from header_format_for_ext. JPEG is walked marker by marker through
 * FileHead, TIFF by seeking to its first directory, ICO by reading the file whole and running
 * choose_ico_entry (which decode_ico also uses), and PNG, BMP and TGA from their first 32 bytes.
 * GIF and WebP sizes come from bytes already in memory, and json_number_after_key pulls one
 * unsigned number out of JSON text.
 */
#include "image_header.h"

#include "photo_file.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace vone::photo {

namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
// A JPEG with more segments before its frame header than this is not worth reading further.
constexpr int MAX_JPEG_SEGMENTS = 4096;
// These caps bound the bytes read for one header, however large a count the file declares.
constexpr std::uint32_t MAX_TIFF_ENTRIES = 4096;
constexpr std::uint32_t MAX_ICO_ENTRIES = 512;
constexpr std::size_t MAX_ICO_FILE = 16 * 1024 * 1024;

// None of these helpers checks bounds; i must leave room for every byte read.
std::uint32_t byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
// Bytes 0x34 0x12 read as 0x1234 through le16 and as 0x3412 through be16.
std::uint32_t le16(std::string_view b, std::size_t i) { return byte_at(b, i) | byte_at(b, i + 1) << 8; }
std::uint32_t be16(std::string_view b, std::size_t i) { return byte_at(b, i) << 8 | byte_at(b, i + 1); }
std::uint32_t le32(std::string_view b, std::size_t i) { return le16(b, i) | le16(b, i + 2) << 16; }
std::uint32_t be32(std::string_view b, std::size_t i) { return be16(b, i) << 16 | be16(b, i + 2); }

std::optional<PixelSize> non_empty(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
        return std::nullopt;
    return PixelSize { width, height };
}

std::optional<PixelSize> png_size_of(std::string_view head)
{
    // Layout: an 8-byte signature, the chunk length at 8 and the chunk type at 12, then the IHDR
    // width at 16 and height at 20, both big-endian, so 24 bytes cover it.
    if (head.size() < 24 || head.substr(0, 8) != PNG_SIGNATURE || head.substr(12, 4) != "IHDR")
        return std::nullopt;
    std::uint32_t const w = be32(head, 16), h = be32(head, 20);
    // A side above 2^31 − 1 is refused.
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return std::nullopt;
    return non_empty(w, h);
}

std::optional<PixelSize> bmp_size_of(std::string_view head)
{
    if (head.size() < 26 || head.substr(0, 2) != "BM")
        return std::nullopt;
    // The information header's size sits at 14, right after the 14-byte file header. A size of 12
    // is the core header, with unsigned 16-bit sides at 18 and 20. Sizes of 40 and above hold
    // signed 32-bit sides at 18 and 22.
    std::uint32_t const header_size = le32(head, 14);
    if (header_size == 12)
        return non_empty(le16(head, 18), le16(head, 20));
    if (header_size < 40)
        return std::nullopt;
    auto const w = static_cast<std::int32_t>(le32(head, 18));
    auto const h = static_cast<std::int32_t>(le32(head, 22));
    // A negative height marks rows stored top down and is taken as its absolute value, so −600
    // gives 600. INT32_MIN is refused because its absolute value does not fit.
    if (w <= 0 || h == 0 || h == INT32_MIN)
        return std::nullopt;
    return non_empty(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(std::abs(h)));
}

std::optional<PixelSize> tiff_size(int fd)
{
    auto const head = read_exactly(fd, 8);
    if (!head)
        return std::nullopt;
    bool big;
    if (head->substr(0, 4) == std::string_view("II*\0", 4))
        big = false;
    else if (head->substr(0, 4) == std::string_view("MM\0*", 4))
        big = true;
    else
        return std::nullopt;
    auto u16 = [&](std::string_view b, std::size_t i) { return big ? be16(b, i) : le16(b, i); };
    auto u32 = [&](std::string_view b, std::size_t i) { return big ? be32(b, i) : le32(b, i); };
    // The first directory's offset sits at 4, in the byte order the signature chose.
    if (::lseek(fd, u32(*head, 4), SEEK_SET) < 0)
        return std::nullopt;
    auto const count_bytes = read_exactly(fd, 2);
    if (!count_bytes)
        return std::nullopt;
    // read_up_to may return fewer bytes, and the loop uses only whole 12-byte entries.
    std::uint32_t const count = std::min(u16(*count_bytes, 0), MAX_TIFF_ENTRIES);
    auto const entries = read_up_to(fd, std::size_t(count) * 12);
    if (!entries)
        return std::nullopt;
    std::uint32_t width = 0, height = 0;
    for (std::size_t at = 0; at + 12 <= entries->size(); at += 12) {
        std::uint32_t const tag = u16(*entries, at), type = u16(*entries, at + 2);
        // Each entry has its tag at 0, type at 2 and value at 8. Type 3 is read as a 16-bit value
        // and type 4 as a 32-bit one; other types give 0. A later entry with the same tag replaces
        // an earlier one.
        std::uint32_t value = type == 3 ? u16(*entries, at + 8) : type == 4 ? u32(*entries, at + 8) : 0;
        if (tag == 256)
            width = value;
        else if (tag == 257)
            height = value;
    }
    return non_empty(width, height);
}

std::optional<PixelSize> tga_size_of(std::string_view head)
{
    if (head.size() < 18)
        return std::nullopt;
    // Header: colour-map flag at 1, image type at 2, little-endian sides at 12 and 14, bits per
    // pixel at 16.
    std::uint32_t const colour_map = byte_at(head, 1), type = byte_at(head, 2), bits = byte_at(head, 16);
    bool const known_type = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    bool const known_bits = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
    if (colour_map > 1 || !known_type || !known_bits)
        return std::nullopt;
    return non_empty(le16(head, 12), le16(head, 14));
}

// Bits per pixel of a PNG from its header: sample depth times the samples of its colour type.
std::uint32_t png_bits(std::string_view head)
{
    std::uint32_t const depth = byte_at(head, 24), colour = byte_at(head, 25);
    // 8-bit colour type 6 gives 8 × 4 = 32; 16-bit type 2 gives 48; types 0 and 3 count one
    // sample.
    std::uint32_t const samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    return depth * samples;
}

} // namespace

std::optional<PixelSize> jpeg_size(FileHead& file)
{
    std::uint64_t at = 0;
    auto const start = file.bytes_at(at, 2);
    if (!start || *start != "\xFF\xD8")
        return std::nullopt;
    // at tracks the file offset. An APP0 marker at 2 with length 16 moves at past its marker (4)
    // and length (6), then on by 14 to 20, since the length counts its own two bytes.
    at += 2;
    for (int segment = 0; segment < MAX_JPEG_SEGMENTS; ++segment) {
        auto const marker = file.bytes_at(at, 2);
        if (!marker || byte_at(*marker, 0) != 0xFF)
            return std::nullopt;
        std::uint32_t code = byte_at(*marker, 1);
        at += 2;
        // Fill bytes: any number of 0xFF may precede a marker code.
        for (int fills = 0; code == 0xFF && fills < 64; ++fills) {
            auto const next = file.bytes_at(at, 1);
            if (!next)
                return std::nullopt;
            code = byte_at(*next, 0);
            at += 1;
        }
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue; // markers without a length
        // Reaching the end of the image or the start of a scan means no frame header came first.
        if (code == 0xD9 || code == 0xDA)
            return std::nullopt;
        auto const length_bytes = file.bytes_at(at, 2);
        if (!length_bytes)
            return std::nullopt;
        std::uint32_t const length = be16(*length_bytes, 0);
        if (length < 2)
            return std::nullopt;
        at += 2;
        // Markers C0 to CF are frame headers except C4, C8 and CC, which share the range.
        bool const is_frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (is_frame) {
            auto const frame = file.bytes_at(at, 5);
            if (!frame)
                return std::nullopt;
            // A frame header holds precision at 0, height at 1 and width at 3, so width is read
            // from 3.
            return non_empty(be16(*frame, 3), be16(*frame, 1));
        }
        at += length - 2;
    }
    return std::nullopt;
}

std::optional<HeaderFormat> header_format_for_ext(std::string_view ext)
{
    // Extensions compare exactly, so callers pass them in lower case; JPG finds nothing.
    if (ext == "jpg" || ext == "jpeg")
        return HeaderFormat::Jpeg;
    if (ext == "png")
        return HeaderFormat::Png;
    if (ext == "bmp")
        return HeaderFormat::Bmp;
    if (ext == "tif" || ext == "tiff")
        return HeaderFormat::Tiff;
    if (ext == "ico")
        return HeaderFormat::Ico;
    if (ext == "tga")
        return HeaderFormat::Tga;
    return std::nullopt;
}

std::optional<IcoChoice> choose_ico_entry(std::string_view file)
{
    // Directory layout: a reserved 0 at 0, type 1 at 2 (any other type is refused), the entry
    // count at 4, then 16-byte entries from 6.
    if (file.size() < 6 || le16(file, 0) != 0 || le16(file, 2) != 1)
        return std::nullopt;
    std::uint32_t const count = std::min(le16(file, 4), MAX_ICO_ENTRIES);
    std::optional<IcoChoice> best;
    std::uint32_t best_bits = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t const at = 6 + std::size_t(i) * 16;
        if (at + 16 > file.size())
            break;
        // Entry layout: width byte at 0, height byte at 1, bit count at 6, data length at 8, data
        // offset at 12. The end is summed in 64 bits so a large offset cannot wrap. Data past the
        // file, or shorter than 24 bytes, skips the entry.
        std::uint32_t const length = le32(file, at + 8), offset = le32(file, at + 12);
        if (std::uint64_t(offset) + length > file.size() || length < 24)
            continue;
        auto const data = file.substr(offset, length);
        IcoChoice choice { {}, offset, length };
        std::uint32_t bits;
        if (data.substr(0, 8) == PNG_SIGNATURE) {
            auto const size = png_size_of(data);
            if (!size)
                continue;
            choice.size = *size;
            bits = png_bits(data);
        } else {
            // Bitmap entries take their size from the directory, where 0 means 256. Their bits
            // come from the directory or, when that is 0, from the information header's bit count
            // at 14.
            choice.size = { byte_at(file, at) ? byte_at(file, at) : 256, byte_at(file, at + 1) ? byte_at(file, at + 1) : 256 };
            bits = le16(file, at + 6);
            if (bits == 0 && data.size() >= 16)
                bits = le16(data, 14);
        }
        std::uint64_t const area = std::uint64_t(choice.size.width) * choice.size.height;
        std::uint64_t const best_area = best ? std::uint64_t(best->size.width) * best->size.height : 0;
        // For example, a 32-bit 16 × 16 entry beats an 8-bit 256 × 256 one; on a full tie the
        // earlier entry is kept.
        if (!best || bits > best_bits || (bits == best_bits && area > best_area)) {
            best = choice;
            best_bits = bits;
        }
    }
    return best;
}

std::optional<PixelSize> read_header_size(int fd, HeaderFormat format)
{
    switch (format) {
    case HeaderFormat::Jpeg: {
        FileHead file(fd);
        return jpeg_size(file);
    }
    case HeaderFormat::Tiff:
        return tiff_size(fd);
    case HeaderFormat::Ico: {
        // Icons are small; the choice of entry needs the header of each entry's data.
        auto const file = read_up_to(fd, MAX_ICO_FILE);
        if (!file)
            return std::nullopt;
        auto const choice = choose_ico_entry(*file);
        if (!choice)
            return std::nullopt;
        return choice->size;
    }
    case HeaderFormat::Png:
    case HeaderFormat::Bmp:
    case HeaderFormat::Tga: {
        // 32 bytes cover the furthest field read: PNG needs 24, BMP 26 and TGA 18.
        auto const head = read_up_to(fd, 32);
        if (!head)
            return std::nullopt;
        if (format == HeaderFormat::Png)
            return png_size_of(*head);
        if (format == HeaderFormat::Bmp)
            return bmp_size_of(*head);
        return tga_size_of(*head);
    }
    }
    return std::nullopt;
}

std::optional<PixelSize> gif_size(std::string_view b)
{
    if (b.size() < 10 || b.substr(0, 3) != "GIF")
        return std::nullopt;
    // The logical screen width is at 6 and the height at 8, little-endian; a zero side is returned
    // as it is.
    return PixelSize { le16(b, 6), le16(b, 8) };
}

std::optional<PixelSize> webp_size(std::string_view b)
{
    if (b.size() < 30 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WEBP" || b.substr(12, 3) != "VP8")
        return std::nullopt;
    // Byte 15 completes the chunk name: a space for lossy, L for lossless, X for extended.
    switch (byte_at(b, 15)) {
    case ' ':
        if (byte_at(b, 23) != 0x9D || byte_at(b, 24) != 0x01 || byte_at(b, 25) != 0x2A)
            return std::nullopt;
        // Lossy: after three fixed start bytes come the width and height at 26 and 28, masked to
        // 14 bits.
        return PixelSize { (byte_at(b, 26) | byte_at(b, 27) << 8) & 0x3FFF, (byte_at(b, 28) | byte_at(b, 29) << 8) & 0x3FFF };
    case 'L':
        // Lossless: width − 1 and height − 1 are packed as 14 bits each, starting at byte 21.
        return PixelSize { 1 + (byte_at(b, 21) | (byte_at(b, 22) & 0x3F) << 8),
            1 + ((((byte_at(b, 23) | byte_at(b, 24) << 8) << 2) & 0x3FFF) | byte_at(b, 22) >> 6) };
    case 'X':
        // Extended: width − 1 and height − 1 are 24-bit little-endian values at 24 and 27.
        return PixelSize { 1 + (byte_at(b, 24) | byte_at(b, 25) << 8 | byte_at(b, 26) << 16),
            1 + (byte_at(b, 27) | byte_at(b, 28) << 8 | byte_at(b, 29) << 16) };
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> json_number_after_key(std::string_view text, std::string_view key)
{
    // The first occurrence of key anywhere in the text is taken, even inside a value, followed by
    // the first colon after it.
    auto const at = text.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto const colon = text.find(':', at + key.size());
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::size_t i = colon + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f'))
        ++i;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    // Reads decimal digits up to the first other character and stops as soon as the value passes
    // 4294967295. For example, 640, gives 640; a quoted, negative or missing number gives nullopt.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > 4294967295u)
            return std::nullopt;
        ++i;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace vone::photo
