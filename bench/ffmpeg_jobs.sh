#!/bin/sh
# Compares the ffmpeg jobs run through the command runner with the same ffmpeg command lines run
# directly, on the same inputs, in one run. By hand only, never in CI:
#
#   bench/ffmpeg_jobs.sh [build folder]     (needs ffmpeg, hyperfine and GNU time)
#
# - video_generate_proxy and video_export_ffmpeg on a 60 s 1080p clip, against ffmpeg alone;
# - video_extract_peaks on a one-hour sound file, against ffmpeg decoding to /dev/null, with the peak
#   memory of each.
set -eu

BUILD=$(cd "${1:-build}" && pwd)
INVOKE="$BUILD/src/runner/velmarix-invoke"
RUNS=${RUNS:-5}
WORK=$(mktemp -d /tmp/vone-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config"
CACHE="$XDG_CONFIG_HOME/Velmarix Suite/media-cache"

echo "Making the inputs in $WORK…"
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=duration=60:size=1920x1080:rate=30 -f lavfi -i sine=duration=60 \
    -shortest -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$WORK/clip.mp4"
ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:duration=3600:sample_rate=44100" -ac 2 -c:a aac \
    "$WORK/hour.m4a"

echo
echo "== Proxy of a 60 s 1080p clip"
hyperfine --runs "$RUNS" --prepare "rm -rf '$CACHE' '$WORK/proxy.mp4'" \
    -n runner "$INVOKE video_generate_proxy '{\"inputPath\":\"$WORK/clip.mp4\"}'" \
    -n ffmpeg "ffmpeg -nostdin -y -i '$WORK/clip.mp4' -vf \"scale='min(1280,iw)':-2\" -c:v libx264 -preset ultrafast -crf 26 -pix_fmt yuv420p -c:a aac -b:a 128k '$WORK/proxy.mp4' 2>/dev/null"

echo
echo "== H.264 export of the same clip at 1280 × 720"
SCALE="scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2"
hyperfine --runs "$RUNS" \
    -n runner "$INVOKE video_export_ffmpeg '{\"inputPath\":\"$WORK/clip.mp4\",\"outputPath\":\"$WORK/export-a.mp4\",\"format\":\"mp4\",\"width\":1280,\"height\":720,\"fps\":30,\"crf\":23,\"durationSec\":60,\"cleanupInput\":false}'" \
    -n ffmpeg "ffmpeg -y -i '$WORK/clip.mp4' -vf '$SCALE' -r 30 -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a aac -b:a 192k -movflags +faststart -progress pipe:1 -nostats '$WORK/export-b.mp4' </dev/null >/dev/null 2>&1"

echo
echo "== Waveform peaks of a one-hour file"
hyperfine --runs "$RUNS" \
    -n runner "$INVOKE video_extract_peaks '{\"inputPath\":\"$WORK/hour.m4a\",\"bins\":400}' >/dev/null" \
    -n ffmpeg "ffmpeg -i '$WORK/hour.m4a' -vn -ac 1 -ar 8000 -f s16le pipe:1 </dev/null >/dev/null 2>&1"
echo "Peak memory (maximum resident set size, KiB):"
printf '  runner: '
/usr/bin/time -f %M "$INVOKE" video_extract_peaks "{\"inputPath\":\"$WORK/hour.m4a\",\"bins\":400}" 2>&1 >/dev/null | tail -1
printf '  ffmpeg: '
/usr/bin/time -f %M ffmpeg -i "$WORK/hour.m4a" -vn -ac 1 -ar 8000 -f s16le pipe:1 </dev/null 2>&1 >/dev/null | tail -1
