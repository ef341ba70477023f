#!/usr/bin/env bash
# The PDF studio in the real program against poppler, MuPDF and qpdf on the same files: opening a
# 500-page document to its first painted page, the vector and the 200-DPI exports of 100 pages.
source "$(dirname "$0")/common.sh"
need_apt mupdf-tools mutool
need_apt qpdf qpdf
need_apt poppler-utils pdftoppm
need_apt sysstat pidstat
export VELMARIX_SUITE_BIN="${VELMARIX_SUITE_BIN:-$BUILD_DIR/src/desktop/velmarix-suite}"
export VONE_FRONTEND_DIST="${VONE_FRONTEND_DIST:-$BUILD_DIR/frontend/dist}"
/usr/bin/python3 "$BENCH_DIR/pdf_studio.py" "$SCRATCH/pdf"
