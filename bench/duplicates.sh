#!/usr/bin/env bash
# fs_scan_duplicates over 10,000 files in 2,000 groups against jdupes -r, with the same groups checked.
# Among the files left, many share a length with a group but differ from the first bytes or only at
# the end, so that both the early rejection and the full comparison are exercised.
source "$(dirname "$0")/common.sh"
need_apt jdupes jdupes
tree="$SCRATCH/tree"
python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(7)
folders = [os.path.join(root, f"d{i:02d}", f"s{j}") for i in range(50) for j in range(4)]
for f in folders:
    os.makedirs(f)
count = 0
def put(data):
    global count
    with open(os.path.join(rng.choice(folders), f"f{count:05d}.bin"), "wb") as out:
        out.write(data)
    count += 1
for group in range(2000):
    size = rng.randrange(1, 256) * 1024 + rng.randrange(1024)
    data = rng.randbytes(size)
    for _ in range(3):
        put(data)
    if group % 2 == 0:  # same length, different from the start
        put(rng.randbytes(size))
    else:  # same length and start, different at the end
        put(data[:-1] + bytes([data[-1] ^ 1]))
while count < 10000:
    put(rng.randbytes(rng.randrange(1, 256) * 1024 + 3))
PY

"$INVOKE" fs_scan_duplicates "{\"folderPath\":\"$tree\",\"recursive\":true}" >"$SCRATCH/ours.json"
jdupes -r -q "$tree" >"$SCRATCH/jdupes.txt"
python3 - "$SCRATCH/ours.json" "$SCRATCH/jdupes.txt" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))["value"]
ours = {frozenset(f["path"] for f in g["files"]) for g in report["groups"]}
theirs, current = set(), []
for line in open(sys.argv[2]).read().split("\n") + [""]:
    if line:
        current.append(line)
    elif current:
        theirs.add(frozenset(current))
        current = []
assert ours == theirs, f"groups differ: {len(ours)} against {len(theirs)}"
print(f"{report['scannedFiles']} files, {len(ours)} groups (same groups checked)")
PY
$MEASURE --runs "$RUNS" \
    "ours={\"argv\":$(argv_json "$INVOKE" fs_scan_duplicates "{\"folderPath\":\"$tree\",\"recursive\":true}")}" \
    "jdupes={\"argv\":$(argv_json jdupes -r -q "$tree")}"
