// Feeds one input to every reader of untrusted photo data; shared by the fuzz target and the replay of
// its corpus in the tests.
#pragma once

#include "photo/image_codec.h"
#include "photo/image_header.h"
#include "photo/photo_exif.h"

#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace vone::test {

inline void run_photo_readers(std::string_view bytes)
{
    (void)photo::parse_exif_block(bytes);
    (void)photo::gif_size(bytes);
    (void)photo::webp_size(bytes);
    (void)photo::choose_ico_entry(bytes);
    (void)photo::json_number_after_key(bytes, "\"width\"");
    if (bytes.size() <= 4 * 1024 * 1024)
        (void)photo::decode_image(bytes, photo::DecodeOptions { bytes.size() % 2 ? 64u : 0u });

    // The readers that work on files get the bytes as an anonymous in-memory file.
    int const fd = ::memfd_create("photo-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
        for (auto format : { photo::HeaderFormat::Jpeg, photo::HeaderFormat::Png, photo::HeaderFormat::Bmp,
                 photo::HeaderFormat::Tiff, photo::HeaderFormat::Ico, photo::HeaderFormat::Tga }) {
            ::lseek(fd, 0, SEEK_SET);
            (void)photo::read_header_size(fd, format);
        }
        (void)photo::read_exif("/proc/self/fd/" + std::to_string(fd));
    }
    ::close(fd);
}

} // namespace vone::test
