#!/usr/bin/env bash
# Photo engine against reference tools on the same generated pictures, in one run. By hand only:
#   bench/photo_bench.sh [build folder] [work folder]
# Needs ImageMagick, exiftool, exiv2 and vipsthumbnail (libvips-tools). Prints seconds per case.
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
work="${2:-$(mktemp -d /tmp/vone-photo-bench-XXXXXX)}"
invoke="$build/src/runner/velmarix-invoke"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

seconds() { # runs a command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

# 64 JPEGs of 4000 × 3000 (thumbnails, batch) and 5000 small JPEGs with EXIF (listing).
big="$work/big"
if [[ ! -d "$big" ]]; then
  mkdir -p "$big"
  convert -size 4000x3000 plasma:fractal -seed 3 -quality 90 "$big/p00.jpg"
  exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 80D' -ExposureTime=0.004 -FNumber=2.8 \
    -ISO=100 -FocalLength=50 '-DateTimeOriginal=2020:01:02 03:04:05' "$big/p00.jpg"
  for i in $(seq -w 1 63); do cp "$big/p00.jpg" "$big/p$i.jpg"; done
fi
many="$work/many"
if [[ ! -d "$many" ]]; then
  mkdir -p "$many"
  convert -size 320x240 plasma:fractal -seed 5 -quality 85 "$many/m0000.jpg"
  exiftool -q -overwrite_original -Make=NIKON '-Model=NIKON D750' -ExposureTime=0.01 -FNumber=5.6 \
    -ISO=400 -FocalLength=35 '-DateTimeOriginal=2021:05:06 07:08:09' -Orientation#=6 "$many/m0000.jpg"
  for i in $(seq -w 1 4999); do cp "$many/m0000.jpg" "$many/m$i.jpg"; done
fi

paths=$(printf '"%s",' "$big"/*.jpg)
thumbs_args="{\"paths\":[${paths%,}],\"maxSize\":280}"
rm -rf "$XDG_CONFIG_HOME/Velmarix Suite/photo-thumbs" "$work/vips"
mkdir -p "$work/vips"
echo "thumbnails, 64 × 4000×3000 JPEG, cold:"
echo "  photo_get_thumbnails     $(seconds "$invoke" photo_get_thumbnails "$thumbs_args")"
echo "  photo_get_thumbnails warm $(seconds "$invoke" photo_get_thumbnails "$thumbs_args")"
echo "  vipsthumbnail -P8        $(seconds sh -c "ls '$big'/*.jpg | xargs -P8 -n8 vipsthumbnail -s 280 -o '$work/vips/%s.jpg'")"

echo "listing, 5000 JPEGs with EXIF:"
echo "  photo_list_dir           $(seconds "$invoke" photo_list_dir "{\"dirPath\":\"$many\",\"recursive\":false,\"maxItems\":5000}")"
echo "  exiftool -fast2          $(seconds exiftool -fast2 -j -n -Make -Model -ExposureTime -FNumber -ISO -FocalLength -DateTimeOriginal -Orientation -ImageWidth -ImageHeight "$many")"
echo "  exiv2 -pt                $(seconds sh -c "exiv2 -pt '$many'/*.jpg")"
echo "  identify -ping           $(seconds sh -c "identify -ping '$many'/*.jpg")"

jobs=""
for f in "$big"/p0*.jpg "$big"/p1*.jpg "$big"/p2*.jpg "$big"/p30.jpg "$big"/p31.jpg; do
  jobs+="{\"srcPath\":\"$f\",\"destPath\":\"$work/out/$(basename "$f")\",\"format\":\"jpg\",\"maxEdge\":1000,\"overwrite\":true},"
done
mkdir -p "$work/out" "$work/im"
echo "batch, 32 JPEGs to maxEdge 1000:"
echo "  photo_batch_convert      $(seconds sh -c "printf '%s' '{\"jobs\":[${jobs%,}]}' | '$invoke' photo_batch_convert -")"
echo "  convert -P8              $(seconds sh -c "ls '$big'/p0*.jpg '$big'/p1*.jpg '$big'/p2*.jpg '$big'/p30.jpg '$big'/p31.jpg | xargs -P8 -I{} sh -c 'convert {} -filter Lanczos -resize 1000x1000 $work/im/\$(basename {})'")"
