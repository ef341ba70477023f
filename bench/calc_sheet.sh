#!/usr/bin/env bash
# engine_calc_sheet on a 200,000-cell chain (A2 = A1 + 1 …) and on 100,000 SUMs over 100-cell ranges,
# against HyperFormula computing the same sheets on node, with the same numbers checked.
source "$(dirname "$0")/common.sh"
HF_DIR="$BENCH_DIR/.hyperformula"
if [ ! -d "$HF_DIR/node_modules/hyperformula" ]; then
    mkdir -p "$HF_DIR"
    echo '{"name":"calc-bench-reference","private":true}' >"$HF_DIR/package.json"
    (cd "$HF_DIR" && npm_config_cache="$HF_DIR/.npm-cache" npm install --no-audit --no-fund hyperformula >/dev/null)
fi
python3 - "$SCRATCH" <<'PY'
import json, sys
chain = {"A1": "1"}
for i in range(2, 200001):
    chain[f"A{i}"] = f"=A{i-1}+1"
sums = {f"A{i}": str(i) for i in range(1, 1001)}
for i in range(1, 100001):
    r = i % 900 + 1
    sums[f"B{i}"] = f"=SUM(A{r}:A{r+99})"
for name, cells in (("chain", chain), ("sums", sums)):
    json.dump({"cells": cells}, open(f"{sys.argv[1]}/{name}.json", "w"))
PY
cat >"$SCRATCH/hf.js" <<'JS'
// Reads the same {"cells": {...}} file, computes it with HyperFormula and prints the numbers.
const fs = require('fs');
const { HyperFormula } = require(process.env.HF_DIR + '/node_modules/hyperformula');
const cells = JSON.parse(fs.readFileSync(process.argv[2], 'utf8')).cells;
const rows = [];
const where = {};
for (const [key, raw] of Object.entries(cells)) {
    const m = /^([A-Z]+)(\d+)$/.exec(key);
    let col = 0;
    for (const c of m[1]) col = col * 26 + c.charCodeAt(0) - 64;
    const row = Number(m[2]) - 1;
    (rows[row] ||= [])[col - 1] = raw;
    where[key] = { sheet: 0, row, col: col - 1 };
}
for (let i = 0; i < rows.length; i++) rows[i] ||= [];
const hf = HyperFormula.buildFromArray(rows, { licenseKey: 'gpl-v3', maxRows: 1000000 });
const out = {};
for (const [key, address] of Object.entries(where)) out[key] = hf.getCellValue(address);
if (process.argv[3] === 'print') process.stdout.write(JSON.stringify(out));
JS
export HF_DIR
for sheet in chain sums; do
    "$INVOKE" engine_calc_sheet - <"$SCRATCH/$sheet.json" >"$SCRATCH/ours-$sheet.json"
    node "$SCRATCH/hf.js" "$SCRATCH/$sheet.json" print >"$SCRATCH/hf-$sheet.json"
    python3 - "$SCRATCH/ours-$sheet.json" "$SCRATCH/hf-$sheet.json" <<'PY'
import json, sys
ours = json.load(open(sys.argv[1]))["value"]["numeric"]
theirs = json.load(open(sys.argv[2]))
assert ours.keys() == theirs.keys() and all(abs(ours[k] - theirs[k]) < 1e-9 for k in ours), "values differ"
print(f"{len(ours)} cells, same values")
PY
    echo "engine_calc_sheet, $sheet"
    $MEASURE --runs "$RUNS" \
        "ours={\"argv\":$(argv_json "$INVOKE" engine_calc_sheet -),\"stdin\":\"$SCRATCH/$sheet.json\"}" \
        "hyperformula={\"argv\":$(argv_json node "$SCRATCH/hf.js" "$SCRATCH/$sheet.json")}"
done
