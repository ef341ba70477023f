// A small reader of the EXIF data cameras store in JPEG files: the labels of the photo listing and the
// orientation by which decoded images are turned upright. It never fails: what it cannot read is empty.
#pragma once

#include "core/json_decode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vone::photo {

struct PhotoExif {
    std::string camera;
    std::string date_taken;
    std::string iso;
    std::string f_number;
    std::string shutter;
    std::string focal_length;
    std::uint16_t orientation = 0; // 0 when no EXIF block was found
};
void to_json(core::OrderedJson& j, PhotoExif const& exif);

class FileHead;

// The first "Exif" APP1 segment among the first 24 segments of a JPEG file decides.
PhotoExif read_exif(std::string const& path);
PhotoExif read_exif(FileHead& file);

// A TIFF-structured block: the APP1 payload after its six-byte "Exif" header.
PhotoExif parse_exif_block(std::string_view block);

// One directory entry as stored: tag, type, count and the raw 4-byte value field.
struct ExifEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;       // the value field read as a number in the block's byte order
    std::uint32_t value_offset = 0; // where the value field lies in the block
};

// The text of an ASCII entry: inline when count ≤ 4, else at the offset the value names when the
// bytes lie wholly in the block; trailing NULs removed and white space trimmed.
std::string trim_nul_padded_field(std::string_view block, ExifEntry const& entry);

} // namespace vone::photo
