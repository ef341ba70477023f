// libFuzzer target for the readers of untrusted photo files: the EXIF block parser, the JPEG segment
// walk, the header readers and the decoders. Run by hand with a clang build:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVONE_DESKTOP=OFF \
//     -DVONE_PHOTO_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=address,fuzzer-no-link -Wno-gnu-statement-expression-from-macro-expansion"
//   cmake --build build-fuzz --target photo_readers_fuzz
//   build-fuzz/tests/photo/photo_readers_fuzz -max_total_time=600 -rss_limit_mb=4096 tests/photo/fuzz_corpus
#include "photo_readers_replay.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    vone::test::run_photo_readers(std::string_view(reinterpret_cast<char const*>(data), size));
    return 0;
}
