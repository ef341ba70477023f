// The photo library's page-side work against reference tools, in one run. By hand only:
//   node bench/photo_library.mjs [work folder]
// Prints ratios (ours / reference; below 1 is faster):
//   - erasing the metadata of 100 JPEGs by the metadata engine in node against `exiftool -all= -o`;
//   - the page-path batch's pixel work (develop + watermark-free render is done by the canvas in the
//     program; here the development of a 24-megapixel buffer) against ImageMagick applying a
//     comparable tone curve, `convert -modulate -level -sigmoidal-contrast -unsharp` to null: (its
//     time includes reading the PNG), on the same picture.
// The page-path batch of 32 twelve-megapixel JPEGs runs inside the program's webview: it is
// measured by bench/photo_library_batch.py.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { inspectFileBytes, transformFileBytes } from "../frontend/src/studios/exif-studio/engine.js";
import { develop } from "../frontend/src/views/photos/library/catalog.js";
import { PHOTO_OPS } from "../frontend/src/views/photos/ops/index.js";

const work = process.argv[2] ?? mkdtempSync(join(tmpdir(), "vone-library-bench-"));
const run = (cmd, ...args) => execFileSync(cmd, args.map(String), { stdio: "ignore", maxBuffer: 1 << 30 });
const time = (fn) => {
  const start = performance.now();
  fn();
  return (performance.now() - start) / 1000;
};

// 100 JPEGs of 1600 × 1200 with EXIF and GPS.
const jpegs = join(work, "jpegs");
mkdirSync(jpegs, { recursive: true });
run("convert", "-size", "1600x1200", "plasma:fractal", "-seed", "5", "-quality", "88", join(jpegs, "p000.jpg"));
run("exiftool", "-q", "-overwrite_original", "-Model=Bench", "-Artist=Bench", "-GPSLatitude=45", "-GPSLatitudeRef=N", "-GPSLongitude=5", "-GPSLongitudeRef=E", join(jpegs, "p000.jpg"));
const files = Array.from({ length: 100 }, (_, i) => join(jpegs, `p${String(i).padStart(3, "0")}.jpg`));
for (const f of files.slice(1)) writeFileSync(f, readFileSync(files[0]));
const outEngine = join(work, "engine");
const outTool = join(work, "exiftool");
mkdirSync(outEngine, { recursive: true });
mkdirSync(outTool, { recursive: true });
const engine = time(() => {
  for (const f of files) {
    const bytes = readFileSync(f);
    writeFileSync(join(outEngine, f.slice(jpegs.length + 1)), transformFileBytes(bytes, inspectFileBytes(bytes, f), "clean"));
  }
});
const exiftool = time(() => run("exiftool", "-q", "-all=", "-o", `${outTool}/%f.%e`, ...files));
console.log(`erase 100 JPEGs: engine ${engine.toFixed(2)} s, exiftool ${exiftool.toFixed(2)} s, ratio ${(engine / exiftool).toFixed(2)}`);

// A 24-megapixel buffer (6000 × 4000) developed with a full recipe.
const big = join(work, "big.png");
run("convert", "-size", "6000x4000", "plasma:fractal", "-seed", "9", big);
const pixels = new Uint8ClampedArray(execFileSync("convert", [big, "-depth", "8", "rgba:-"], { maxBuffer: 1 << 30 }));
const recipe = { exposure: 0.3, contrast: 20, highlights: -20, shadows: 20, whites: 10, blacks: -10, temp: 10, vibrance: 15, saturation: -5, clarity: 10, sharpen: 20, vignette: -15 };
const ours = time(() => develop(PHOTO_OPS, pixels, 6000, 4000, recipe));
const magick = time(() => run("convert", big, "-modulate", "110,95", "-level", "4%,96%", "-sigmoidal-contrast", "3x50%", "-unsharp", "0x1.4", "null:"));
console.log(`develop 24 MP: ours ${ours.toFixed(2)} s, ImageMagick ${magick.toFixed(2)} s, ratio ${(ours / magick).toFixed(2)}`);
