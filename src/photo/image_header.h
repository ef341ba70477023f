// Pixel sizes read from image file headers, without decoding: the photo listing's width and height.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vone::photo {

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(PixelSize const&) const = default;
};

enum class HeaderFormat { Jpeg, Png, Bmp, Tiff, Ico, Tga };

// The header format the general reader uses for a lower-case extension; nothing for the others.
std::optional<HeaderFormat> header_format_for_ext(std::string_view ext);

class FileHead;

// The frame header's size of a JPEG file, found by walking its segments from the start.
std::optional<PixelSize> jpeg_size(FileHead& file);

// The size from the header of an open regular file (read from its start), by the given format.
std::optional<PixelSize> read_header_size(int fd, HeaderFormat format);

// The GIF logical screen size from the first 10 bytes; nothing without the "GIF" signature.
std::optional<PixelSize> gif_size(std::string_view first_bytes);

// The WebP size from the first 30 bytes of a lossy, lossless or extended file.
std::optional<PixelSize> webp_size(std::string_view first_bytes);

// The unsigned number after the first occurrence of the quoted key, its colon and white space.
std::optional<std::uint32_t> json_number_after_key(std::string_view text, std::string_view key);

// The size of an ICO file held in memory: the entry with the highest bit depth, then the largest
// area, the first on ties; PNG entries are sized by their own header.
struct IcoChoice {
    PixelSize size;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};
std::optional<IcoChoice> choose_ico_entry(std::string_view file);

} // namespace vone::photo
