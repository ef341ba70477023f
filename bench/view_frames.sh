#!/usr/bin/env bash
# Views that open large work in the real program, each at two sizes ten times apart: time to usable,
# worst gap between animation frames and the web process's peak memory (bench/view_frames.py).
#   bench/view_frames.sh [pdf] [photos] [music] [sheets]      WINDOW=1024x680 for the smaller window
source "$(dirname "$0")/common.sh"
need_apt poppler-utils pdfinfo
need_apt libimage-exiftool-perl exiftool
export VELMARIX_SUITE_BIN="${VELMARIX_SUITE_BIN:-$BUILD_DIR/src/desktop/velmarix-suite}"
export VONE_FRONTEND_DIST="${VONE_FRONTEND_DIST:-$BUILD_DIR/frontend/dist}"
/usr/bin/python3 "$BENCH_DIR/view_frames.py" "$SCRATCH/views" "$@"
