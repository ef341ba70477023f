#!/usr/bin/env bash
# Builds the program and runs every test (unit, integration and end-to-end) with one ctest run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --test
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVONE_WERROR=ON
cmake --build "$root/build"
cd "$root/build"
exec ctest --output-on-failure --timeout 600 -j "$(nproc)"
