#!/usr/bin/env bash
# The phone transfer server on 127.0.0.1: a 1 GiB upload with curl against cp of the same file to the
# same disk (curl streams it with -T and POST, since --data-binary holds the body in memory and refuses
# 1 GiB) (with the runner's memory growth during the upload), and a 1 GiB download
# against nginx-light serving the same file with sendfile on.
source "$(dirname "$0")/common.sh"
need_apt nginx-light nginx
SIZE_MIB="${SIZE_MIB:-1024}"

data="$SCRATCH/data"
mkdir -p "$data"
head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$data/big.bin"

start_nginx "$data" on
start_batch_runner
field() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }
first_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("0.0.0.0",0)); print(s.getsockname()[1])')
echo "{\"id\":1,\"cmd\":\"drop_start\",\"args\":{\"port\":$first_port}}" >&3
status=$(reply 1)
port=$(field "$status" port); pin=$(field "$status" pin); inbox=$(field "$status" inboxDir)
echo "{\"id\":2,\"cmd\":\"drop_set_files\",\"args\":{\"paths\":[\"$data/big.bin\"]}}" >&3
reply 2 > /dev/null
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$nginx_port/big.bin" -r 0-0 && break; sleep 0.1; done
median() { sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]}'; }
rss_kib() { awk "/^$1:/ {print \$2}" /proc/$runner_pid/status; }

echo "== upload of $SIZE_MIB MiB (s, median of $RUNS): curl -T against cp on the same disk"
rss_before=$(rss_kib VmRSS)
: > "$SCRATCH/ours.txt"; : > "$SCRATCH/cp.txt"
# Ours and cp alternate, so that the load of a shared machine falls on both alike.
for i in $(seq "$RUNS"); do
    sync
    curl -s -o /dev/null -w '%{time_total}\n' -X POST -H 'Expect:' -T "$data/big.bin" \
        "http://127.0.0.1:$port/upload?pin=$pin&name=up$i.bin" >> "$SCRATCH/ours.txt"
    rm -f "$inbox/up$i.bin"
    sync
    python3 -c 'import subprocess,sys,time; t=time.monotonic(); subprocess.run(["cp", sys.argv[1], sys.argv[2]], check=True); print(time.monotonic()-t)' \
        "$data/big.bin" "$inbox/cp$i.bin" >> "$SCRATCH/cp.txt"
    rm -f "$inbox/cp$i.bin"
done
rss_peak=$(rss_kib VmHWM)
t_ours=$(median < "$SCRATCH/ours.txt"); t_cp=$(median < "$SCRATCH/cp.txt")
echo "cp $t_cp  ours $t_ours  speed ratio (cp time / ours) $(awk -v a="$t_cp" -v b="$t_ours" 'BEGIN {printf "%.2f", a/b}')"
echo "runner RSS before $((rss_before / 1024)) MiB, peak $((rss_peak / 1024)) MiB, growth $(((rss_peak - rss_before) / 1024)) MiB"

echo "== download of $SIZE_MIB MiB (MB/s, median of $RUNS): nginx-light with sendfile on"
speed() { for _ in $(seq "$RUNS"); do curl -s -o /dev/null -w '%{speed_download}\n' "$1"; done | sort -n | awk '{a[NR]=$1} END {printf "%.0f", a[int((NR+1)/2)]/1e6}'; }
s_nginx=$(speed "http://127.0.0.1:$nginx_port/big.bin"); s_ours=$(speed "http://127.0.0.1:$port/download/1?pin=$pin")
echo "nginx $s_nginx  ours $s_ours  ratio $(awk -v a="$s_ours" -v b="$s_nginx" 'BEGIN {printf "%.2f", a/b}')"
