/*
 * Reads camera facts from JPEG files. read_exif walks the JPEG segments through a FileHead until
 * an APP1 payload starts with the "Exif" header, and parse_exif_block reads the TIFF structure
 * inside it. The block's first two bytes choose the byte order that BlockReader applies to every
 * number. The first directory gives make, model, orientation, a date and the pointer to the second
 * directory, which gives exposure, aperture, ISO, original date and focal length. Raw numbers
 * become display text such as "1/250 s" or "f/2.8", and anything out of bounds is left empty
 * instead of reported.
 */
#include "photo_exif.h"

#include "photo_file.h"

#include "core/ascii_text.h"
#include "core/path_parts.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace vone::photo {

namespace {

// Caps on the walks: read_exif gives up after 24 segments and directory_entries reads at most 128
// entries, so a corrupt count or segment chain cannot keep either loop running long.
constexpr int MAX_SEGMENTS = 24;
constexpr std::uint32_t MAX_ENTRIES = 128;

constexpr std::uint16_t TAG_MAKE = 0x010F;
constexpr std::uint16_t TAG_MODEL = 0x0110;
constexpr std::uint16_t TAG_ORIENTATION = 0x0112;
constexpr std::uint16_t TAG_DATE_TIME = 0x0132;
constexpr std::uint16_t TAG_EXIF_POINTER = 0x8769;
constexpr std::uint16_t TAG_EXPOSURE_TIME = 0x829A;
constexpr std::uint16_t TAG_F_NUMBER = 0x829D;
constexpr std::uint16_t TAG_ISO = 0x8827;
constexpr std::uint16_t TAG_DATE_ORIGINAL = 0x9003;
constexpr std::uint16_t TAG_FOCAL_LENGTH = 0x920A;
constexpr std::uint16_t TYPE_ASCII = 2;
constexpr std::uint16_t TYPE_RATIONAL = 5;

// Numbers of the block in its byte order. Offsets come from the file, so every bound is checked in
// 64 bits before a byte is read.
class BlockReader {
public:
    BlockReader(std::string_view block, bool big_endian)
        : m_block(block)
        , m_big(big_endian)
    {
    }

    // Both terms are 64-bit, so a 32-bit offset from the file plus a length cannot wrap around and
    // pass the check. u16 and u32 read without checks, so callers must ask fits first.
    bool fits(std::uint64_t offset, std::uint64_t length) const { return offset + length <= m_block.size(); }

    std::uint16_t u16(std::uint64_t at) const
    {
        auto const a = byte(at), b = byte(at + 1);
        return static_cast<std::uint16_t>(m_big ? (a << 8 | b) : (b << 8 | a));
    }

    std::uint32_t u32(std::uint64_t at) const
    {
        std::uint32_t const a = byte(at), b = byte(at + 1), c = byte(at + 2), d = byte(at + 3);
        return m_big ? (a << 24 | b << 16 | c << 8 | d) : (d << 24 | c << 16 | b << 8 | a);
    }

    std::string_view block() const { return m_block; }

private:
    std::uint32_t byte(std::uint64_t at) const { return static_cast<unsigned char>(m_block[at]); }

    std::string_view m_block;
    bool m_big;
};

// The entries of the directory at offset, up to 128, stopping at the first that leaves the block.
std::vector<ExifEntry> directory_entries(BlockReader const& reader, std::uint64_t offset)
{
    std::vector<ExifEntry> entries;
    if (!reader.fits(offset, 2))
        return entries;
    // A directory is a 2-byte entry count followed by 12-byte entries holding tag, type, count and
    // the 4-byte value field. For a directory at offset 8, entry 0 lies at 10 and its value field
    // at 18, which value_offset records.
    std::uint32_t const count = std::min<std::uint32_t>(reader.u16(offset), MAX_ENTRIES);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t const at = offset + 2 + 12ull * i;
        if (!reader.fits(at, 12))
            break;
        entries.push_back(ExifEntry { reader.u16(at), reader.u16(at + 2), reader.u32(at + 4), reader.u32(at + 8),
            static_cast<std::uint32_t>(at + 8) });
    }
    return entries;
}

struct Rational {
    double numerator = 0;
    double denominator = 0;
};

// A RATIONAL is two 32-bit numbers at the offset that the entry's value field names. A zero
// denominator yields nothing, so no caller divides by zero.
std::optional<Rational> rational_of(BlockReader const& reader, ExifEntry const& entry)
{
    if (!reader.fits(entry.value, 8))
        return std::nullopt;
    Rational r { static_cast<double>(reader.u32(entry.value)), static_cast<double>(reader.u32(entry.value + 4)) };
    if (r.denominator == 0)
        return std::nullopt;
    return r;
}

// Rounds to the nearest whole number; zero, negatives and NaN give 0, and anything above the
// 32-bit range is capped. For example, 2.5 gives 3 and 0.4 gives 0.
std::uint64_t rounded_count(double x)
{
    double const r = std::round(x);
    if (!(r > 0))
        return 0;
    return r > 4294967295.0 ? 4294967295u : static_cast<std::uint64_t>(r);
}

std::string decimal(double value, int decimals)
{
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::uint16_t first_u16_of_value(BlockReader const& reader, ExifEntry const& entry)
{
    return reader.u16(entry.value_offset);
}

// When the model already starts with the make, ignoring ASCII case, the model alone is used. Make
// "Acme" with model "ACME X1" gives "ACME X1", and with model "X1" it gives "Acme X1". If either
// text is empty, the other is returned as it is.
std::string camera_label(std::string const& make, std::string const& model)
{
    if (!make.empty() && !model.empty()) {
        if (core::ascii_lower(model).starts_with(core::ascii_lower(make)))
            return model;
        return make + " " + model;
    }
    return make.empty() ? model : make;
}

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Unicode white space at both ends: the ASCII kinds, and the few others that UTF-8 text may carry.
std::string trim_white_space(std::string text)
{
    static constexpr std::string_view wide_spaces[] = { "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80",
        "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
        "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80" };
    std::string_view view = text;
    // Each pass strips ASCII space at either end first, then each listed sequence at the front or
    // back. The loop stops on a pass that removes nothing, and the view is copied into a string
    // once at the end.
    for (bool changed = true; changed && !view.empty();) {
        changed = false;
        if (is_space(static_cast<unsigned char>(view.front()))) {
            view.remove_prefix(1);
            changed = true;
        } else if (is_space(static_cast<unsigned char>(view.back()))) {
            view.remove_suffix(1);
            changed = true;
        } else {
            for (auto space : wide_spaces) {
                if (view.starts_with(space)) {
                    view.remove_prefix(space.size());
                    changed = true;
                } else if (view.ends_with(space)) {
                    view.remove_suffix(space.size());
                    changed = true;
                }
            }
        }
    }
    return std::string(view);
}

} // namespace

void to_json(core::OrderedJson& j, PhotoExif const& exif)
{
    j = core::OrderedJson {
        { "camera", exif.camera },
        { "dateTaken", exif.date_taken },
        { "iso", exif.iso },
        { "fNumber", exif.f_number },
        { "shutter", exif.shutter },
        { "focalLength", exif.focal_length },
        { "orientation", exif.orientation },
    };
}

std::string trim_nul_padded_field(std::string_view block, ExifEntry const& entry)
{
    std::string_view bytes;
    // A value of up to four bytes sits in the entry's own value field, so it is read at
    // value_offset; a longer one lies at the offset the field holds. Either range is checked in 64
    // bits and gives empty text when it runs past the block.
    if (entry.count <= 4) {
        if (std::uint64_t(entry.value_offset) + entry.count > block.size())
            return {};
        bytes = block.substr(entry.value_offset, entry.count);
    } else {
        if (std::uint64_t(entry.value) + entry.count > block.size())
            return {};
        bytes = block.substr(entry.value, entry.count);
    }
    // A text value ends at its first NUL: what follows is padding, or the rest of a buffer some
    // cameras copy in whole.
    bytes = bytes.substr(0, bytes.find('\0'));
    return trim_white_space(core::to_lossy_utf8(bytes));
}

PhotoExif parse_exif_block(std::string_view block)
{
    PhotoExif exif;
    // Once a block is found, orientation defaults to 1 instead of 0, so a block without the tag
    // still reads as upright.
    exif.orientation = 1;
    bool big_endian = false;
    // This is the TIFF byte order mark. A block that starts with neither "MM" nor "II" is returned
    // with only the default orientation.
    if (block.substr(0, 2) == "MM")
        big_endian = true;
    else if (block.substr(0, 2) != "II")
        return exif;
    BlockReader const reader(block, big_endian);
    if (!reader.fits(4, 4))
        return exif;

    std::string make, model;
    std::optional<std::uint32_t> exif_offset;
    for (auto const& entry : directory_entries(reader, reader.u32(4))) {
        switch (entry.tag) {
        case TAG_MAKE:
            if (entry.type == TYPE_ASCII)
                make = trim_nul_padded_field(block, entry);
            break;
        case TAG_MODEL:
            if (entry.type == TYPE_ASCII)
                model = trim_nul_padded_field(block, entry);
            break;
        case TAG_ORIENTATION:
            if (entry.count != 0)
                exif.orientation = first_u16_of_value(reader, entry);
            break;
        case TAG_DATE_TIME:
            // DateTime is kept only while no date is set. The original-date tag in the second
            // directory, read later, replaces it whenever that tag is not empty.
            if (entry.type == TYPE_ASCII && exif.date_taken.empty())
                exif.date_taken = trim_nul_padded_field(block, entry);
            break;
        case TAG_EXIF_POINTER:
            exif_offset = entry.value;
            break;
        default:
            break;
        }
    }

    if (exif_offset) {
        for (auto const& entry : directory_entries(reader, *exif_offset)) {
            switch (entry.tag) {
            case TAG_EXPOSURE_TIME:
                if (entry.type != TYPE_RATIONAL)
                    break;
                if (auto r = rational_of(reader, entry)) {
                    // Exposures under a second are shown as a fraction with a whole denominator,
                    // and longer ones with one decimal. For example, 1/250 gives "1/250 s" and
                    // 10/4 gives "2.5 s"; a zero numerator sets nothing.
                    if (r->numerator < r->denominator) {
                        if (r->numerator != 0)
                            exif.shutter = "1/" + std::to_string(std::max<std::uint64_t>(1, rounded_count(r->denominator / r->numerator))) + " s";
                    } else {
                        exif.shutter = decimal(r->numerator / r->denominator, 1) + " s";
                    }
                }
                break;
            case TAG_F_NUMBER:
                if (entry.type != TYPE_RATIONAL)
                    break;
                if (auto r = rational_of(reader, entry)) {
                    double const v = r->numerator / r->denominator;
                    // Values within 0.05 of a whole number drop the decimal, so 40/10 gives "f/4"
                    // and 28/10 gives "f/2.8".
                    exif.f_number = "f/" + decimal(v, std::abs(v - std::round(v)) < 0.05 ? 0 : 1);
                }
                break;
            case TAG_ISO:
                // The entry type is not checked here: the first 16 bits of the value field are
                // taken, and 0 sets nothing.
                if (auto const n = first_u16_of_value(reader, entry); n != 0)
                    exif.iso = "ISO " + std::to_string(n);
                break;
            case TAG_DATE_ORIGINAL:
                if (entry.type == TYPE_ASCII) {
                    if (auto text = trim_nul_padded_field(block, entry); !text.empty())
                        exif.date_taken = std::move(text);
                }
                break;
            case TAG_FOCAL_LENGTH:
                if (entry.type != TYPE_RATIONAL)
                    break;
                if (auto r = rational_of(reader, entry))
                    exif.focal_length = std::to_string(rounded_count(r->numerator / r->denominator)) + " mm";
                break;
            default:
                break;
            }
        }
    }
    exif.camera = camera_label(make, model);
    return exif;
}

PhotoExif read_exif(std::string const& path)
{
    auto file = open_regular_file(path);
    if (!file)
        return {};
    FileHead head(file->fd.get());
    return read_exif(head);
}

PhotoExif read_exif(FileHead& file)
{
    std::uint64_t at = 0;
    auto const start = file.bytes_at(at, 2);
    // A JPEG starts with the two-byte start-of-image marker; any other file yields an empty result
    // with orientation 0.
    if (!start || *start != "\xFF\xD8")
        return {};
    at += 2;
    for (int segment = 0; segment < MAX_SEGMENTS; ++segment) {
        auto const header = file.bytes_at(at, 4);
        if (!header)
            return {};
        auto const byte = [&](int i) { return static_cast<unsigned char>((*header)[i]); };
        unsigned const code = byte(1);
        // Each segment header is 0xFF, a marker code and a big-endian length that counts its own
        // two bytes. The walk stops at start of scan (0xDA) or end of image (0xD9), and on a
        // length below 2, which could not even cover itself.
        unsigned const length = byte(2) << 8 | byte(3);
        if (byte(0) != 0xFF || code == 0xD9 || code == 0xDA || length < 2)
            return {};
        at += 4;
        // Segments other than APP1, and empty ones, are skipped by their length. Since at already
        // moved past the 4-byte header, which includes the length field, the step is length - 2.
        if (code != 0xE1 || length == 2) {
            at += length - 2;
            continue;
        }
        auto const payload = file.bytes_at(at, length - 2);
        if (!payload)
            return {};
        if (length >= 17 && payload->starts_with(std::string_view("Exif\0\0", 6)))
            return parse_exif_block(payload->substr(6, length - 8));
        at += length - 2;
    }
    return {};
}

} // namespace vone::photo
