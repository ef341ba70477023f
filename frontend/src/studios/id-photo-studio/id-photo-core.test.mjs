import assert from "node:assert/strict";
import { test } from "node:test";
import { adjusted, isProtected, processPixels, wallColour } from "./pixels.js";
import {
  STANDARDS, bgTarget, computeGridFor10x15, MM_TO_PX, previewSize, sheetExports, sheetInfo, sheetLayout,
  singlePhotoExport, standardOf,
} from "./standards.js";

test("the 10 × 15 sheet holds the photos of every format", () => {
  const want = { fr_eu: [3, 2, 6], ca: [2, 1, 2], us: [2, 1, 2], tr: [2, 1, 2], cn: [4, 1, 4], jp_cv: [4, 2, 8], uk: [3, 2, 6], in: [2, 1, 2] };
  assert.deepEqual(STANDARDS.map((s) => s.id), Object.keys(want));
  for (const std of STANDARDS) {
    const { cols, rows, total } = computeGridFor10x15(std);
    assert.deepEqual([cols, rows, total], want[std.id], std.id);
  }
  assert.equal(standardOf("xx").id, "fr_eu");
});

test("the sheet's grid is centred with 3 mm gaps", () => {
  const preview = sheetLayout(standardOf("fr_eu"), 3);
  assert.deepEqual([preview.width, preview.height, preview.cellW, preview.cellH, preview.gap], [450, 300, 105, 135, 9]);
  // 3 × 105 + 2 × 9 = 333 wide, 2 × 135 + 9 = 279 high.
  assert.deepEqual(preview.cells, [{ x: 59, y: 11 }, { x: 173, y: 11 }, { x: 287, y: 11 }, { x: 59, y: 155 }, { x: 173, y: 155 }, { x: 287, y: 155 }]);
  const print = sheetLayout(standardOf("jp_cv"), MM_TO_PX);
  assert.deepEqual([print.width, print.height, print.cellW, print.cellH, print.gap, print.cells.length], [1772, 1181, 354, 472, 35, 8]);
  assert.ok(Math.abs(print.markWidth - 1.6535) < 1e-3);
  assert.equal(sheetLayout(standardOf("us"), 1).markWidth, 1);
});

test("export sizes and names", () => {
  const fr = standardOf("fr_eu");
  assert.deepEqual(singlePhotoExport(fr), { w: 413, h: 531, name: "photo-identite-35x45mm-300dpi.png" });
  assert.deepEqual(singlePhotoExport(standardOf("us")), { w: 602, h: 602, name: "photo-identite-51x51mm-300dpi.png" });
  assert.deepEqual(previewSize(fr), { w: 360, h: 463 });
  assert.deepEqual(previewSize(standardOf("ca")), { w: 360, h: 504 });
  const names = sheetExports(standardOf("jp_cv"));
  assert.deepEqual([names.jpgName, names.pdfName, names.pdfTitle], ["planche-10x15-8-photos-300dpi.jpg", "planche-identite-8-photos.pdf", "ID Photo Sheet 10x15 (30x40 mm)"]);
  assert.deepEqual([names.sheetPt.w.toFixed(2), names.sheetPt.h.toFixed(2)], ["425.20", "283.46"]);
  assert.deepEqual([names.a4Offset.x.toFixed(2), names.a4Offset.y.toFixed(2)], ["85.04", "279.21"]);
  assert.equal(sheetInfo(fr), "10×15 cm (300 DPI) • 6 × (35×45 mm)");
});

/** A w × h RGBA buffer filled with one colour. */
function buffer(w, h, [r, g, b]) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < data.length; i += 4) data.set([r, g, b, 255], i);
  return data;
}
const pixel = (data, w, x, y) => [...data.slice((y * w + x) * 4, (y * w + x) * 4 + 4)];

test("brightness and contrast", () => {
  const cases = [[100, 0, 0, 100], [100, 10, 0, 121], [100, 0, 20, 94], [250, 35, 35, 255], [5, -35, 0, 0], [128, 0, -30, 128]];
  for (const [c, brightness, contrast, want] of cases) assert.equal(adjusted(c, brightness, contrast), want, `${c} ${brightness} ${contrast}`);
  const data = buffer(3, 3, [100, 150, 200]);
  assert.equal(processPixels(data, 3, 3, { brightness: 0, contrast: 0 }), false);
  assert.deepEqual(pixel(data, 3, 1, 1), [100, 150, 200, 255]);
  processPixels(data, 3, 3, { brightness: 10, contrast: 20 });
  assert.deepEqual(pixel(data, 3, 2, 2), [115, 175, 235, 255]);
});

test("the background is pulled toward the chosen colour outside the face and the torso", () => {
  const w = 40;
  const h = 50;
  const wall = [200, 100, 100];
  const data = buffer(w, h, wall);
  // A pixel far from the wall colour, in a corner, stays.
  data.set([10, 200, 10, 255], (2 * w + 36) * 4);
  processPixels(data, w, h, { target: bgTarget("blue"), tolerance: 38 });
  // At the wall colour f = 1: the corner takes the target exactly.
  assert.deepEqual(pixel(data, w, 1, 1), [220, 233, 247, 255]);
  // The face oval and the torso keep the wall colour unchanged.
  assert.ok(isProtected(20, 24, w, h) && isProtected(20, 45, w, h));
  assert.deepEqual(pixel(data, w, 20, 24), [...wall, 255]);
  assert.deepEqual(pixel(data, w, 20, 45), [...wall, 255]);
  assert.ok(!isProtected(1, 45, w, h));
  assert.deepEqual(pixel(data, w, 1, 45), [220, 233, 247, 255]);
  assert.deepEqual(pixel(data, w, 36, 2), [10, 200, 10, 255]);

  // A colour near the wall moves only part of the way: d² = 300, T² = 3 × 38², f = 1.45 × (1 − 300/4332).
  const near = buffer(w, h, wall);
  near.set([210, 110, 110, 255], (10 * w + 1) * 4);
  processPixels(near, w, h, { target: [255, 255, 255], tolerance: 38 });
  assert.deepEqual(pixel(near, w, 1, 10), [255, 255, 255, 255], "f is capped at 1");
  const soft = buffer(w, h, wall);
  soft.set([240, 140, 140, 255], (10 * w + 1) * 4); // d² = 4800 ≥ T² = 4332: unchanged
  soft.set([230, 130, 130, 255], (11 * w + 1) * 4); // d² = 2700: f = 1.45 × (1 − 2700/4332) ≈ 0.5466
  processPixels(soft, w, h, { target: [0, 0, 0], tolerance: 38 });
  assert.deepEqual(pixel(soft, w, 1, 10), [240, 140, 140, 255]);
  assert.deepEqual(pixel(soft, w, 1, 11), [104, 59, 59, 255]);

  // "none" changes nothing, even at the wall colour.
  assert.equal(bgTarget("none"), null);
  const untouched = buffer(w, h, wall);
  assert.equal(processPixels(untouched, w, h, { target: bgTarget("none") }), false);
  assert.deepEqual(pixel(untouched, w, 1, 1), [...wall, 255]);
});

test("the wall colour is measured after brightness and contrast", () => {
  const w = 20;
  const h = 20;
  const data = buffer(w, h, [100, 100, 100]);
  data.set([200, 200, 200, 255], (4 * w + 15) * 4); // (w − 5, 4)
  assert.deepEqual(wallColour(data, w, h), [125, 125, 125]);
  assert.deepEqual(wallColour(data, w, h, 10, 0), [146, 146, 146]);
});

test("cut-off JPEG and PNG files are told apart from whole ones", async () => {
  const { isCompleteImage } = await import("./image-check.js");
  const jpeg = [0xff, 0xd8, 0xff, 0xe0, 0x00, 0x02, 0xff, 0xdb, 0x00, 0x02, 0xff, 0xda, 0x00, 0x02, 0x12, 0xff, 0x00, 0x56, 0xff, 0xd0, 0x34];
  const thumbnail = [0xff, 0xe1, 0x00, 0x08, 0xff, 0xd8, 0xff, 0xda, 0x01, 0xff, 0xd9, 0x00];
  const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, ...new Array(17).fill(1)];
  const iend = [0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82];
  const cases = [
    ["whole JPEG", [...jpeg, 0xff, 0xd9], true],
    ["JPEG with bytes after its end", [...jpeg, 0xff, 0xd9, 0x53, 0x45, 0x46], true],
    ["JPEG cut inside its scan", jpeg, false],
    ["JPEG cut before any scan", jpeg.slice(0, 8), false],
    ["cut JPEG whose thumbnail ends", [0xff, 0xd8, ...thumbnail, 0xff, 0xda, 0x00, 0x02, 0x77], false],
    ["whole JPEG with a thumbnail", [0xff, 0xd8, ...thumbnail, 0xff, 0xda, 0x00, 0x02, 0x77, 0xff, 0xd9], true],
    ["whole PNG", [...png, ...iend], true],
    ["PNG cut before IEND", png, false],
    ["GIF (left to the decoder)", [0x47, 0x49, 0x46, 0x38, 0x39, 0x61], true],
  ];
  for (const [name, bytes, whole] of cases) assert.equal(isCompleteImage(Uint8Array.from(bytes)), whole, name);
});
