#!/usr/bin/env bash
# Installs what the build (and, with --test, the test suite) needs on Debian 12. Packages already
# installed are skipped, so a second run only checks.
set -euo pipefail

build_packages=(
  g++ cmake ninja-build pkg-config ccache
  nlohmann-json3-dev libssl-dev zlib1g-dev libbrotli-dev libgtest-dev libgmock-dev libgmime-3.0-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libicu-dev libtbb-dev libzip-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev
)
# What the running program needs beyond its libraries: the views' texts carry emoji (in colour,
# and the few symbols the colour font lacks, such as the new-window sign), the players decode
# audio and video through GStreamer's good and libav plugins, and the video editor's recorder
# encodes through the bad and ugly ones.
runtime_packages=(
  fonts-noto-color-emoji fonts-symbola
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
)
test_packages=(
  openssl xvfb xauth webkit2gtk-driver
  python3 python3-cryptography python3-selenium python3-pytest
  python3-gi gir1.2-gtk-3.0 libxtst6
  python3-icalendar python3-vobject
  imagemagick libimage-exiftool-perl exiv2 webp pngcheck jpeginfo python3-mutagen
  ffmpeg curl chromium chromium-driver
  fonts-crosextra-carlito
  python3-openpyxl python3-docx libxml2-dev libxml2-utils poppler-utils clang
  libreoffice-writer-nogui
  libreoffice-calc-nogui
  libreoffice-impress-nogui unzip
  dovecot-imapd
  python3-aiosmtpd
  xclip zbar-tools librsvg2-bin
  iproute2 gupnp-tools gir1.2-gupnp-1.6 gir1.2-gssdp-1.6 gir1.2-gupnp-av-1.0 minidlna
  espeak-ng sox
  qpdf python3-pypdf tesseract-ocr tesseract-ocr-fra
)

wanted=("${build_packages[@]}" "${runtime_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  wanted+=("${test_packages[@]}")
fi
# Node.js and npm build the front end; any installed Node.js 18 or newer will do.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  wanted+=(nodejs npm)
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg -s "$package" >/dev/null 2>&1; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # minidlna is the control peer of the LAN media server tests, which run it by hand in a network
  # namespace: its package's service must not start on this machine.
  policy=/usr/sbin/policy-rc.d
  made_policy=
  if [[ " ${missing[*]} " == *" minidlna "* && ! -e "$policy" ]]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy" && chmod 755 "$policy" && made_policy=1
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  if [[ -n "$made_policy" ]]; then
    rm -f "$policy"
  fi
fi

# The front end's libraries come from the committed lockfile; reinstall only when it changed.
frontend="$(cd "$(dirname "$0")/.." && pwd)/frontend"
stamp="$frontend/node_modules/.package-lock.json"
if [[ ! -f "$stamp" || "$frontend/package-lock.json" -nt "$stamp" ]]; then
  (cd "$frontend" && npm ci --ignore-scripts --omit=optional --no-audit --no-fund)
fi
