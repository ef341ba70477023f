#!/usr/bin/env bash
# fs_hash_file on a 1 GiB file against rhash computing the same four digests.
source "$(dirname "$0")/common.sh"
need_apt rhash rhash
SIZE_MIB="${SIZE_MIB:-1024}"
file="$SCRATCH/data.bin"
head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom >"$file"

ours=$("$INVOKE" fs_hash_file "{\"filePath\":\"$file\"}")
theirs=$(rhash --md5 --sha1 --sha256 --sha512 --printf '%{md5} %{sha1} %{sha-256} %{sha-512}' "$file")
python3 - "$ours" "$theirs" <<'PY'
import json, sys
h = json.loads(sys.argv[1])["value"]["hashes"]
assert " ".join([h["md5"], h["sha1"], h["sha256"], h["sha512"]]) == sys.argv[2], "digests differ"
PY
echo "fs_hash_file, $SIZE_MIB MiB, four digests (same digests checked)"
$MEASURE --runs "$RUNS" \
    "ours={\"argv\":$(argv_json "$INVOKE" fs_hash_file "{\"filePath\":\"$file\"}")}" \
    "rhash={\"argv\":$(argv_json rhash --md5 --sha1 --sha256 --sha512 "$file")}"
