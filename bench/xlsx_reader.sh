#!/usr/bin/env bash
# engine_read_xlsx on sheets of 100,000 and 1,000,000 cells (rows of ten: six numbers, four texts)
# made by openpyxl, against openpyxl in read-only mode reading every value of the same file, with
# the same values checked. CELLS="100000 1000000" sets the sizes.
source "$(dirname "$0")/common.sh"
CELLS="${CELLS:-100000 1000000}"
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import openpyxl' 2>/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y python3-openpyxl >/dev/null

cat >"$SCRATCH/make.py" <<'PY'
# A sheet of n cells, ten to a row: numbers in columns A to F, texts (shared strings) in G to J.
import sys
import openpyxl
n, path = int(sys.argv[1]), sys.argv[2]
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet("Données")
for row in range(n // 10):
    sheet.append([row * 10 + c + 0.25 * (c % 3) for c in range(6)] + [f"texte {row % 5000} {c}" for c in range(4)])
book.save(path)
PY
cat >"$SCRATCH/reference.py" <<'PY'
# Every value of every sheet, read-only; with "print", the values as {reference: text} of the sheet.
import json, sys
import openpyxl
from openpyxl.utils import get_column_letter
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = {}
for sheet in book.worksheets:
    for r, row in enumerate(sheet.iter_rows(values_only=True), start=1):
        for c, value in enumerate(row, start=1):
            if value is not None:
                cells[f"{get_column_letter(c)}{r}"] = value
if len(sys.argv) > 2:
    json.dump(cells, sys.stdout)
PY

for n in $CELLS; do
    file="$SCRATCH/sheet-$n.xlsx"
    "$PYTHON" "$SCRATCH/make.py" "$n" "$file"
    "$INVOKE" engine_read_xlsx "{\"filePath\":\"$file\"}" >"$SCRATCH/ours.json"
    "$PYTHON" "$SCRATCH/reference.py" "$file" print >"$SCRATCH/theirs.json"
    "$PYTHON" - "$SCRATCH/ours.json" "$SCRATCH/theirs.json" <<'PY'
import json, sys
reply = json.load(open(sys.argv[1]))
assert reply["ok"], reply
ours = reply["value"]["sheets"][0]["cells"]
theirs = json.load(open(sys.argv[2]))
assert ours.keys() == theirs.keys(), "references differ"
for key, value in theirs.items():
    assert (float(ours[key]) == value) if isinstance(value, (int, float)) else ours[key] == value, key
print(f"{len(ours)} cells, same values")
PY
    echo "engine_read_xlsx, $n cells"
    $MEASURE --runs "$RUNS" \
        "ours={\"argv\":$(argv_json "$INVOKE" engine_read_xlsx "{\"filePath\":\"$file\"}")}" \
        "openpyxl-read-only={\"argv\":$(argv_json "$PYTHON" "$SCRATCH/reference.py" "$file")}"
done
