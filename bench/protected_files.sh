#!/usr/bin/env bash
# fs_encrypt_file and fs_decrypt_file on a 1 GiB file against age with a passphrase (typed on a
# terminal, as age reads it from there only).
source "$(dirname "$0")/common.sh"
need_apt age age
SIZE_MIB="${SIZE_MIB:-1024}"
plain="$SCRATCH/plain.bin"
head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom >"$plain"
password="mot de passe du banc"

seal_argv() { argv_json "$INVOKE" fs_encrypt_file "{\"inputPath\":\"$plain\",\"outputPath\":\"$SCRATCH/ours.voneenc\",\"password\":\"$password\"}"; }
open_argv() { argv_json "$INVOKE" fs_decrypt_file "{\"inputPath\":\"$SCRATCH/ours.voneenc\",\"outputPath\":\"$SCRATCH/ours.out\",\"password\":\"$password\"}"; }

"$INVOKE" fs_encrypt_file "{\"inputPath\":\"$plain\",\"outputPath\":\"$SCRATCH/ours.voneenc\",\"password\":\"$password\"}" >/dev/null
"$INVOKE" fs_decrypt_file "{\"inputPath\":\"$SCRATCH/ours.voneenc\",\"outputPath\":\"$SCRATCH/ours.out\",\"password\":\"$password\"}" >/dev/null
cmp "$plain" "$SCRATCH/ours.out"
age_seal="{\"argv\":$(argv_json age -p -o "$SCRATCH/age.age" "$plain"),\"answer\":\"$password\"}"
age_open="{\"argv\":$(argv_json age -d -o "$SCRATCH/age.out" "$SCRATCH/age.age"),\"answer\":\"$password\"}"
$MEASURE --runs 1 "age-seal=$age_seal" >/dev/null
$MEASURE --runs 1 "age-open=$age_open" >/dev/null
cmp "$plain" "$SCRATCH/age.out"

echo "fs_encrypt_file, $SIZE_MIB MiB (round trip checked)"
$MEASURE --runs "$RUNS" "ours={\"argv\":$(seal_argv)}" "age=$age_seal"
echo "fs_decrypt_file, $SIZE_MIB MiB"
$MEASURE --runs "$RUNS" "ours={\"argv\":$(open_argv)}" "age=$age_open"
