#!/usr/bin/env bash
# The local stream server against nginx on 127.0.0.1 serving the same files: single-stream throughput
# of a large file (nginx with sendfile off), requests per second of 4 KiB ranges without keep-alive
# (wrk, 2 threads, 32 connections, 10 s), and the live route's time to its first byte against the bare
# ffmpeg command line it runs. Also checks that the runner's threads are back to their number after.
source "$(dirname "$0")/common.sh"
need_apt nginx-light nginx
need_apt wrk wrk
SIZE_MIB="${SIZE_MIB:-2048}"

media="$SCRATCH/media"
mkdir -p "$media"
head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$media/big.mp4"
ffmpeg -v error -y -f lavfi -i testsrc=s=1280x720:r=25:d=20 -f lavfi -i sine=d=20 -c:v libx264 -preset veryfast \
    -c:a libmp3lame "$media/clip.mkv"

start_nginx "$media" off
start_batch_runner
echo "{\"id\":1,\"cmd\":\"media_stream_url\",\"args\":{\"filePath\":\"$media/big.mp4\"}}" >&3
echo "{\"id\":2,\"cmd\":\"media_live_url\",\"args\":{\"filePath\":\"$media/clip.mkv\",\"startSec\":0,\"mode\":\"audio\"}}" >&3
ours=$(reply 1)
live=$(reply 2)
threads_before=$(ls /proc/$runner_pid/task | wc -l)
theirs="http://127.0.0.1:$nginx_port/big.mp4"
for _ in $(seq 50); do curl -s -o /dev/null "$theirs" -r 0-0 && break; sleep 0.1; done

echo "== throughput of $SIZE_MIB MiB, one stream (MB/s, median of $RUNS)"
speed() { for _ in $(seq "$RUNS"); do curl -s -o /dev/null -w '%{speed_download}\n' "$1"; done | sort -n | awk '{a[NR]=$1} END {printf "%.0f", a[int((NR+1)/2)]/1e6}'; }
s_nginx=$(speed "$theirs"); s_ours=$(speed "$ours")
echo "nginx $s_nginx  ours $s_ours  ratio $(awk -v a="$s_ours" -v b="$s_nginx" 'BEGIN {printf "%.2f", a/b}')"

echo "== 4 KiB ranges without keep-alive, wrk -t2 -c32 -d10s (requests/s)"
rps() { wrk -t2 -c32 -d10s -H 'Range: bytes=0-4095' "$1" | awk '/Requests\/sec/ {print $2}'; }
r_nginx=$(rps "$theirs"); r_ours=$(rps "$ours")
echo "nginx $r_nginx  ours $r_ours  ratio $(awk -v a="$r_ours" -v b="$r_nginx" 'BEGIN {printf "%.2f", a/b}')"

echo "== live route, audio mode: time to first byte (ms, median of $RUNS)"
ttfb_live() { for _ in $(seq "$RUNS"); do curl -s -o /dev/null --max-filesize 1 -w '%{time_starttransfer}\n' "$live" || true; done | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]*1000}'; }
ttfb_bare() {
    for _ in $(seq "$RUNS"); do
        python3 - "$media/clip.mkv" <<'PY'
import subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(["ffmpeg", "-hide_banner", "-loglevel", "error", "-fflags", "+genpts+discardcorrupt", "-i", sys.argv[1],
    "-map", "0:v:0?", "-map", "0:a:0?", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-ac", "2",
    "-avoid_negative_ts", "make_zero", "-f", "mp4", "-movflags", "frag_keyframe+empty_moov+default_base_moof", "pipe:1"],
    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
child.stdout.read(1)
print(time.monotonic() - start)
child.kill(); child.wait()
PY
    done | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]*1000}'
}
t_live=$(ttfb_live); t_bare=$(ttfb_bare)
echo "bare ffmpeg $t_bare  ours $t_live  overhead $(awk -v a="$t_live" -v b="$t_bare" 'BEGIN {printf "%.1f", a-b}')"

sleep 2
threads_after=$(ls /proc/$runner_pid/task | wc -l)
echo "== runner threads: $threads_before before, $threads_after after"
