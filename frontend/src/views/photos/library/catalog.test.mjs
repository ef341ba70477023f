import { test } from "node:test";
import assert from "node:assert/strict";
import { PHOTO_OPS } from "../ops/index.js";
import * as cat from "./catalog.js";

const pixel = (...rgba) => new Uint8ClampedArray(rgba);
const developOne = (rgba, recipe) => Array.from(cat.develop(PHOTO_OPS, pixel(...rgba), 1, 1, recipe));

test("normalisation replaces wrong types and clamps ranges", () => {
  for (const [raw, expected] of [
    [{ exposure: 3, rotateDeg: 45, contrast: "12" }, { exposure: 2.5, rotateDeg: 0, contrast: 0 }],
    [{ sharpen: -5, sepia: 140, vignette: NaN, temp: Infinity }, { sharpen: 0, sepia: 100, vignette: 0, temp: 0 }],
    [{ rotateDeg: 270, flipH: 1, flipV: true, presetId: "" }, { rotateDeg: 270, flipH: false, flipV: true, presetId: null }],
    [null, cat.neutralRecipe()],
  ]) {
    const r = cat.normalizeRecipe(raw);
    for (const [k, v] of Object.entries(expected)) assert.equal(r[k], v, `${JSON.stringify(raw)} ${k}`);
  }
});

test("tone changes and the edited mark", () => {
  for (const [recipe, tones, edited] of [
    [{}, false, false], [{ exposure: 0.004 }, false, false], [{ exposure: 0.01 }, true, true],
    [{ rotateDeg: 90 }, false, true], [{ flipV: true }, false, true], [{ sharpen: 1 }, true, true], [{ blackAndWhite: true }, true, true],
  ]) {
    assert.equal(cat.changesTones(recipe), tones, JSON.stringify(recipe));
    assert.equal(cat.isEdited(recipe), edited, JSON.stringify(recipe));
  }
});

test("presets keep geometry, original clears the preset, copy groups leave geometry by default", () => {
  const nude = cat.findPreset("nude_editorial");
  const r = cat.applyPreset({ exposure: 1, rotateDeg: 90, flipH: true, sharpen: 50 }, nude);
  assert.deepEqual([r.exposure, r.contrast, r.sharpen, r.rotateDeg, r.flipH, r.presetId], [0.15, 12, 0, 90, true, "nude_editorial"]);
  const o = cat.applyPreset(r, cat.findPreset("original"));
  assert.deepEqual([o.presetId, o.rotateDeg, o.flipH, o.contrast], [null, 90, true, 0]);
  assert.equal(cat.BUILTIN_PRESETS.length, 8);
  const copied = cat.copySettings({ exposure: 1, temp: 20, clarity: 5, vignette: -10, rotateDeg: 180 }, { rotateDeg: 90, tint: 7 });
  assert.deepEqual([copied.exposure, copied.temp, copied.tint, copied.clarity, copied.vignette, copied.rotateDeg], [1, 20, 0, 5, -10, 90]);
  const only = cat.copySettings({ exposure: 1, rotateDeg: 180 }, { exposure: -1 }, { geometry: true });
  assert.deepEqual([only.exposure, only.rotateDeg], [-1, 180]);
});

test("development of single pixels keeps values unclamped between steps", () => {
  for (const [rgba, recipe, expected] of [
    // One stop sends 200 to 400; the softer contrast leaves (400 − 128) · 0.725 + 128 = 325 → 255, where a
    // value clamped to 255 in between would come out at 220.
    [[200, 100, 50, 255], { exposure: 1, contrast: -50 }, [255, 180, 108, 255]],
    [[250, 100, 50, 255], { exposure: 1, contrast: -80 }, [255, 168, 112, 255]],
    [[200, 100, 0, 255], { exposure: 1, blacks: -100 }, [255, 193, 0, 255]],
    [[10, 20, 30, 0], { exposure: 2 }, [10, 20, 30, 0]],
    [[100, 150, 200, 255], { blackAndWhite: true }, [143, 143, 143, 255]],
    [[100, 100, 100, 255], { sepia: 100 }, [135, 120, 94, 255]],
    [[100, 100, 100, 255], { tint: 20 }, [100, 91, 104, 255]],
    [[50, 60, 70, 255], {}, [50, 60, 70, 255]],
  ]) assert.deepEqual(developOne(rgba, recipe), expected, JSON.stringify(recipe));
});

test("vignette leaves the centre and darkens the corners to 15 %", () => {
  const w = 21;
  const h = 21;
  const buf = new Uint8ClampedArray(w * h * 4).fill(200);
  const out = cat.develop(PHOTO_OPS, buf, w, h, { vignette: -100 });
  assert.equal(out[(10 * w + 10) * 4], 200);
  assert.equal(out[(10 * w + 12) * 4], 200);
  assert.equal(out[0], 30);
  const light = cat.develop(PHOTO_OPS, buf, w, h, { vignette: 100 });
  assert.equal(light[0], 247);
});

test("auto tone from a dark, blue preview", () => {
  const buf = new Uint8ClampedArray(240 * 30 * 4);
  for (let i = 0; i < buf.length; i += 4) buf.set([30, 40, 90, 255], i);
  const r = cat.autoTone(buf, { sharpen: 20 });
  assert.deepEqual([r.exposure, r.blacks, r.whites, r.highlights, r.shadows, r.contrast, r.vibrance, r.clarity, r.temp, r.tint, r.sharpen],
    [0.65, -22, 38, -10, 12, 18, 16, 8, 15, 0, 20]);
  assert.deepEqual(cat.autoTone(new Uint8ClampedArray(16), { exposure: 9 }), cat.normalizeRecipe({ exposure: 9 }));
});

test("render sizes follow their priority and the quarter turns", () => {
  for (const [w, h, recipe, opts, expected] of [
    [4000, 3000, {}, {}, [4000, 3000]],
    [4000, 3000, { rotateDeg: 90 }, {}, [3000, 4000]],
    [4000, 3000, {}, { exactWidth: 800.4, exactHeight: 600, scalePct: 10, maxEdge: 100 }, [800, 600]],
    [4000, 3000, {}, { scalePct: 10, maxEdge: 100 }, [400, 300]],
    [100, 50, {}, { scalePct: 10 }, [16, 16]],
    [4000, 3000, { rotateDeg: 270 }, { maxEdge: 2048 }, [1536, 2048]],
    [800, 600, {}, { maxEdge: 2048 }, [800, 600]],
    [4000, 3000, {}, { exactWidth: 800 }, [4000, 3000]],
  ]) {
    const s = cat.renderSize(w, h, recipe, opts);
    assert.deepEqual([s.width, s.height], expected, JSON.stringify(opts));
  }
  for (const [pos, x, y] of [["br", 1000 - 32, 1000 - 32], ["bl", 32, 968], ["center", 500, 500]]) {
    const l = cat.watermarkLayout(1000, 1000, pos);
    assert.deepEqual([l.x, l.y, l.size, l.alpha], [x, y, 35, 0.68], pos);
  }
  assert.equal(cat.watermarkLayout(100, 100, "br", 5).alpha, 1);
  assert.equal(cat.watermarkLayout(100, 100, "br").size, 13);
});

test("export names", () => {
  const now = new Date(2026, 0, 5);
  for (const [tpl, name, index, ext, preset, expected] of [
    ["{index3}_{name}", "IMG 7.JPG", 4, ".WEBP", "", "004_IMG 7.webp"],
    ["   ", "IMG 7.JPG", 4, ".WEBP", "", "IMG 7.webp"],
    ["a:b?", "x.png", 1, "png", "", "a_b_.png"],
    [undefined, "photo.final.tif", 1, "", "", "photo.final_retouche.jpg"],
    ["{NAME}-{Preset}-{date}-{index}", ".hidden", 12, "jpg", "Nude  Éditorial", ".hidden-nude-éditorial-2026-01-05-12.jpg"],
    ["{name}...", "a.png", 2, "png", "", "a.png"],
    ["...", "a.png", 2, "png", "", "a_002.png"],
    ["{preset}", "", 1, "png", "", "custom.png"],
  ]) assert.equal(cat.exportName(tpl, name, index, ext, preset, now), expected, String(tpl));
});

test("filters, sorting ties by name, and statistics", () => {
  const recs = [
    { name: "b.jpg", ext: "jpg", rating: 3, flag: "pick", color: "red", size: 10, modifiedTs: 5, width: 10, height: 10, tags: ["mer"], collections: ["col_x"], recipe: {} },
    { name: "A.JPEG", ext: "jpeg", rating: 3, flag: "none", color: "none", size: 30, modifiedTs: 9, width: 20, height: 20, tags: [], collections: [], camera: "Orvin", recipe: { rotateDeg: 90 } },
    { name: "é.tif", ext: "tif", rating: 0, flag: "reject", color: "red", size: 20, modifiedTs: 1, width: 5, height: 5, tags: [], collections: [], recipe: {} },
    { name: "c.nef", ext: "nef", rating: 5, flag: "none", color: "none", size: 0, modifiedTs: 0, width: 0, height: 0, tags: [], collections: [], recipe: {} },
  ];
  const names = (f) => cat.filterAndSort(recs, f).map((r) => r.name);
  for (const [f, expected] of [
    [{}, ["A.JPEG", "b.jpg", "c.nef", "é.tif"]],
    [{ sortBy: "rating", sortDir: "desc" }, ["c.nef", "A.JPEG", "b.jpg", "é.tif"]],
    [{ sortBy: "date", sortDir: "desc" }, ["A.JPEG", "b.jpg", "é.tif", "c.nef"]],
    [{ sortBy: "size", sortDir: "asc" }, ["c.nef", "b.jpg", "é.tif", "A.JPEG"]],
    [{ sortBy: "resolution", sortDir: "desc" }, ["A.JPEG", "b.jpg", "é.tif", "c.nef"]],
    [{ format: "jpg" }, ["A.JPEG", "b.jpg"]], [{ format: "tiff" }, ["é.tif"]], [{ format: "raw" }, ["c.nef"]],
    [{ search: " ORVIN " }, ["A.JPEG"]], [{ search: "mer" }, ["b.jpg"]], [{ search: "nef" }, ["c.nef"]],
    [{ minRating: 4 }, ["c.nef"]], [{ flag: "reject" }, ["é.tif"]], [{ color: "red" }, ["b.jpg", "é.tif"]],
    [{ collectionId: "picks" }, ["b.jpg"]], [{ collectionId: "edited" }, ["A.JPEG"]], [{ collectionId: "starred" }, ["A.JPEG", "b.jpg", "c.nef"]],
    [{ collectionId: "rejected" }, ["é.tif"]], [{ collectionId: "col_x" }, ["b.jpg"]],
  ]) assert.deepEqual(names(f), expected, JSON.stringify(f));
  assert.deepEqual(cat.statistics(recs), { total: 4, picks: 1, rejected: 1, edited: 1, starred: 3, totalBytes: 60 });
});

test("size text, parent and join", () => {
  for (const [n, text] of [[0, "0 o"], [-1, "0 o"], [1023, "1023 o"], [1024, "1.0 Ko"], [1536 * 1024, "1.50 Mo"], [3 * 1024 ** 3, "3.00 Go"]]) assert.equal(cat.sizeText(n), text);
  for (const [p, parent] of [["/home/a/b.jpg", "/home/a"], ["/b.jpg", "/"], ["b.jpg", ""], ["C:\\x.jpg", "C:\\"], ["C:\\d\\x.jpg", "C:\\d"]]) assert.equal(cat.parentOf(p), parent, p);
  for (const [d, n, out] of [["/home/a", "x", "/home/a/x"], ["/home/a/", "x", "/home/a/x"], ["C:\\d", "x", "C:\\d\\x"], ["C:\\d\\", "x", "C:\\d\\x"], ["C:/d\\e", "x", "C:/d\\e\\x"]]) assert.equal(cat.joinPath(d, n), out);
});

test("catalogue document, listing updates and albums", () => {
  assert.deepEqual(cat.catalogFromStored(null).collections.map((c) => c.id), ["col_client", "col_social"]);
  const stored = cat.catalogFromStored({ records: { "/p/a.jpg": { name: "a.jpg", rating: 4, recipe: { exposure: 7 } } }, collections: [], presets: "x", lastFolder: "/p" });
  assert.equal(stored.collections.length, 2);
  assert.deepEqual(stored.presets, []);
  assert.equal(stored.records["/p/a.jpg"].recipe.exposure, 2.5);
  const rec = cat.upsertEntry(stored, { path: "/p/a.jpg", name: "a.jpg", ext: "JPG", size: 9, width: 0, height: 30, modifiedTs: 4, exif: { camera: "Z", iso: "" } });
  assert.deepEqual([rec.rating, rec.ext, rec.size, rec.width, rec.height, rec.camera, rec.iso], [4, "jpg", 9, undefined, 30, "Z", undefined]);
  const fresh = cat.upsertEntry(stored, { path: "/p/b.png", name: "b.png", ext: "png", size: 1, width: 2, height: 3, modifiedTs: 0, exif: {} });
  assert.deepEqual([fresh.flag, fresh.color, fresh.tags, fresh.collections], ["none", "none", [], []]);
  const album = cat.newAlbum(stored, "Test");
  assert.equal(album.color, "#5e826b");
  fresh.collections.push(album.id);
  cat.deleteAlbum(stored, album.id);
  assert.deepEqual(fresh.collections, []);
});

test("batch routing, jobs and free names", () => {
  const base = { destination: "/out", watermarkText: "", format: "png", applyRecipes: true, overwrite: false, template: "{name}", quality: 90, resize: "maxEdge", maxEdge: 800 };
  const plain = { ext: "jpg", recipe: {}, name: "a.jpg", path: "/in/a.jpg" };
  const turned = { ext: "png", recipe: { rotateDeg: 90 }, name: "b.png", path: "/in/b.png" };
  for (const [records, change, desktop, native] of [
    [[plain], {}, true, true], [[plain], {}, false, false], [[plain], { destination: "" }, true, false],
    [[plain], { watermarkText: " © " }, true, false], [[plain], { watermarkText: "   " }, true, true], [[plain], { format: "webp" }, true, false],
    [[plain, turned], {}, true, false], [[plain, turned], { applyRecipes: false }, true, true],
    [[{ ...plain, ext: "gif" }], {}, true, false], [[{ ...plain, ext: "TIF" }], {}, true, true],
    // Demo and imported pictures live only in the page: the back end has no file to read.
    [[plain, { ...plain, path: "mem://17_a.jpg" }], {}, true, false], [[{ ...plain, path: "demo://Studio/a.jpg" }], {}, true, false],
  ]) assert.equal(cat.usesNativeBatch(records, { ...base, ...change }, desktop), native, JSON.stringify(change));
  assert.deepEqual(cat.buildBatchJobs([plain, turned], { ...base, resize: "scale", scalePct: 50 }), [
    { srcPath: "/in/a.jpg", destPath: "/out/a.png", format: "png", quality: 90, maxEdge: null, scalePct: 50, exactWidth: null, exactHeight: null, overwrite: false },
    { srcPath: "/in/b.png", destPath: "/out/b.png", format: "png", quality: 90, maxEdge: null, scalePct: 50, exactWidth: null, exactHeight: null, overwrite: false },
  ]);
  const taken = new Set(["a.png", "a_1.png", "b.png"]);
  assert.equal(cat.freeName("c.png", taken), "c.png");
  assert.equal(cat.freeName("A.png", taken), "A_2.png");
  assert.equal(cat.freeName("b.png", taken), "b_1.png");
  const full = new Set(["x.png", ...Array.from({ length: 999 }, (_, i) => `x_${i + 1}.png`)]);
  assert.equal(cat.freeName("x.png", full), null);
});
