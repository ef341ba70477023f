#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time (60 s).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVONE_FUZZ=ON -DVONE_DESKTOP=OFF
cmake --build "$root/build-fuzz" --target xml_pull_reader_fuzz office_package_fuzz photo_readers_fuzz
cd "$root/build-fuzz"
exec ctest --output-on-failure -R '_fuzz$'
