#!/usr/bin/env bash
# Start-up of the main window against the smallest GTK + WebKitGTK program showing an equal static
# page (bench/startup_reference.c, built here), both on a private Xvfb. CPUS=6,7 pins both programs.
source "$(dirname "$0")/common.sh"
need_apt xvfb Xvfb
need_apt libwebkit2gtk-4.1-dev pkg-config
gcc -O2 -o "$SCRATCH/startup-reference" "$BENCH_DIR/startup_reference.c" $(pkg-config --cflags --libs webkit2gtk-4.1)
export VELMARIX_SUITE_BIN="${VELMARIX_SUITE_BIN:-$BUILD_DIR/src/desktop/velmarix-suite}"
cp "$VELMARIX_SUITE_BIN" "$SCRATCH/velmarix-suite"
VELMARIX_SUITE_BIN="$SCRATCH/velmarix-suite" /usr/bin/python3 "$BENCH_DIR/startup.py" "$SCRATCH/startup" "$SCRATCH/startup-reference"
