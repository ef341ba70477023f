// libFuzzer target for the readers of untrusted photo files: the EXIF block parser, the JPEG segment
// walk, the header readers and the decoders. Built and run for a bounded time by scripts/fuzz.sh; for
// a longer run: build-fuzz/tests/photo/photo_readers_fuzz -max_total_time=600 -rss_limit_mb=4096 DIR
#include "photo_readers_replay.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    vone::test::run_photo_readers(std::string_view(reinterpret_cast<char const*>(data), size));
    return 0;
}
