#!/usr/bin/env bash
# fs_analyze_space over a folder (/usr unless FOLDER is given) against gdu writing its JSON report,
# with the same file count and total checked.
source "$(dirname "$0")/common.sh"
need_apt gdu gdu
FOLDER="${FOLDER:-/usr}"
ours=$("$INVOKE" fs_analyze_space "{\"folderPath\":\"$FOLDER\"}")
gdu --no-cross --show-apparent-size -o "$SCRATCH/gdu.json" "$FOLDER" 2>/dev/null || gdu -o "$SCRATCH/gdu.json" "$FOLDER"
python3 - "$ours" "$SCRATCH/gdu.json" <<'PY'
import json, sys
report = json.loads(sys.argv[1])["value"]
data = json.load(open(sys.argv[2]))
files = total = 0
def walk(node):
    global files, total
    for item in node[1:] if isinstance(node, list) else []:
        if isinstance(item, list):
            walk(item)
        elif item.get("notreg") is None and "asize" in item:
            files += 1
            total += item["asize"]
walk(data[3])
print(f"ours: {report['fileCount']} files, {report['totalBytes']} bytes; gdu: {files} entries, {total} bytes")
PY
echo "fs_analyze_space $FOLDER"
$MEASURE --runs "$RUNS" \
    "ours={\"argv\":$(argv_json "$INVOKE" fs_analyze_space "{\"folderPath\":\"$FOLDER\"}")}" \
    "gdu={\"argv\":$(argv_json gdu --no-cross -n "$FOLDER")}"
