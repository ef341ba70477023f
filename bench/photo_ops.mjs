// The photo view's pixel operations on a 12-megapixel buffer in node, against ImageMagick's convert
// (Debian's /usr/bin/convert) doing the same kind of work on the same picture. Run by hand:
//   node bench/photo_ops.mjs            (RUNS=5 by default; CONVERT=/path/to/convert for another one)
// Prints the median wall time of each and the ratio ours / reference (lower is better).
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { PHOTO_OPS as ops } from "../frontend/src/views/photos/ops/index.js";

const RUNS = Number(process.env.RUNS ?? 5);
const CONVERT = process.env.CONVERT ?? "/usr/bin/convert";
const WIDTH = 4000;
const HEIGHT = 3000;

const folder = mkdtempSync(join(tmpdir(), "vone-photo-bench-"));
const run = (args) => {
  const done = spawnSync(CONVERT, args, { stdio: ["ignore", "ignore", "pipe"] });
  if (done.status !== 0) throw new Error(`${CONVERT} ${args.join(" ")}: ${done.stderr}`);
};

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeIt(fn) {
  const times = [];
  for (let k = 0; k < RUNS; k += 1) {
    const start = performance.now();
    fn();
    times.push(performance.now() - start);
  }
  return median(times);
}

try {
  // One picture for both: a gradient with noise and a disc, kept as raw RGBA for node and as
  // ImageMagick's memory-mapped cache, so that neither side pays for decoding a file format.
  const source = join(folder, "photo.png");
  run(["-size", `${WIDTH}x${HEIGHT}`, "gradient:#1e3a8a-#f59e0b", "-attenuate", "0.4", "+noise", "Gaussian",
    "-fill", "#dc2626", "-draw", "circle 2000,1500 2000,600", "-alpha", "set", source]);
  run([source, join(folder, "photo.mpc")]);
  run([source, "-depth", "8", `rgba:${join(folder, "photo.rgba")}`]);
  const buffer = new Uint8ClampedArray(readFileSync(join(folder, "photo.rgba")));
  if (buffer.length !== WIDTH * HEIGHT * 4) throw new Error("unexpected raw size");
  const mpc = join(folder, "photo.mpc");

  const reading = timeIt(() => run([mpc, "null:"]));
  const rows = [
    ["levels (black 25, gamma 1.2, white 230)", () => ops.levels(buffer, 25, 1.2, 230), ["-level", "9.8%,90.2%,1.2"]],
    ["curves (five points, rgb)", () => ops.curves(buffer, [{ x: 0, y: 0 }, { x: 64, y: 50 }, { x: 128, y: 140 }, { x: 192, y: 210 }, { x: 255, y: 255 }]), null],
    ["box blur radius 3 (reference: -blur 3x2)", () => ops.boxBlur(buffer, WIDTH, HEIGHT, 3), ["-blur", "3x2"]],
    ["unsharp mask 1.2, radius 2 (reference: -unsharp 2x1+1.2+0)", () => ops.unsharpMask(buffer, WIDTH, HEIGHT, 1.2, 2), ["-unsharp", "2x1+1.2+0"]],
    ["background removal, tolerance 38", () => ops.removeBackground(buffer, WIDTH, HEIGHT, 38), null],
  ];
  console.log(`${WIDTH} × ${HEIGHT} px, median of ${RUNS} runs; convert: ${CONVERT} (reading its cache alone: ${reading.toFixed(0)} ms, subtracted)`);
  console.log("operation | ours (ms) | convert (ms) | ours / convert");
  for (const [name, ours, args] of rows) {
    const mine = timeIt(ours);
    if (!args) {
      console.log(`${name} | ${mine.toFixed(0)} | — | —`);
      continue;
    }
    const theirs = Math.max(1, timeIt(() => run([mpc, ...args, "null:"])) - reading);
    console.log(`${name} | ${mine.toFixed(0)} | ${theirs.toFixed(0)} | ${(mine / theirs).toFixed(2)}`);
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
