import { test } from "node:test";
import assert from "node:assert/strict";
import { PHOTO_DOC as doc } from "./doc-api.js";

const NOW = Date.UTC(2026, 0, 2, 3, 4, 5);
const project = (over = {}) => JSON.stringify({ format: "velmarix-img", width: 40, height: 30, layers: [], ...over });

test("project reading: refusal texts", () => {
  const invalid = "Fichier .velmarix-img invalide ou corrompu.";
  const size = "Dimensions du projet photo invalides.";
  const cases = [
    ["{", invalid], ["[]", invalid], ["null", invalid], [JSON.stringify({ format: "autre", layers: [] }), invalid],
    [project({ layers: {} }), invalid], [project({ layers: "x" }), invalid],
    [project({ width: 0 }), size], [project({ height: -3 }), size], [project({ width: "40" }), size],
    [project({ width: null }), size], [JSON.stringify({ format: "velmarix-img", layers: [] }), size],
  ];
  for (const [text, message] of cases) assert.throws(() => doc.parseProject(text, NOW), { message }, text);
});

test("project reading: defaults, clamps, rounding and unsafe data URLs", () => {
  const read = doc.parseProject(project({
    width: 40.6, height: 29.4,
    globalAdjustments: { brightness: 120, hue: "x" },
    layers: [
      {},
      { id: "l_7", name: "Texte", opacity: 150, visible: false, blend: "multiply", x: 5, lockAlpha: true,
        dataUrl: "data:image/png;base64,AAAA", maskDataUrl: "https://example.invalid/a.png", styles: { glowEnabled: true, glowColor: 3 } },
      { opacity: -4, blend: "javascript", dataUrl: "file:///etc/passwd", maskEnabled: false, maskDataUrl: "data:image/png;base64,BB" },
      "not a layer",
    ],
  }), NOW);
  assert.equal(read.width, 41);
  assert.equal(read.height, 29);
  assert.equal(read.name, "Sans titre");
  assert.equal(read.version, 1);
  assert.equal(read.id, `img_${NOW}`);
  assert.equal(read.savedAt, "2026-01-02T03:04:05.000Z");
  assert.equal(read.activeLayerId, "l_0");
  assert.deepEqual(read.globalAdjustments, { ...doc.NEUTRAL_ADJUSTMENTS, brightness: 120 });
  const [first, second, third, fourth] = read.layers;
  assert.deepEqual(first, {
    id: "l_0", name: "Calque 1", x: 0, y: 0, visible: true, opacity: 100, blend: "source-over", locked: false,
    lockAlpha: false, dataUrl: "", maskEnabled: true, styles: { ...doc.DEFAULT_STYLES },
  });
  assert.equal(second.opacity, 100);
  assert.equal(second.visible, false);
  assert.equal(second.dataUrl, "data:image/png;base64,AAAA");
  assert.equal("maskDataUrl" in second, false, "a mask that is not an image data URL is dropped");
  assert.deepEqual(second.styles, { ...doc.DEFAULT_STYLES, glowEnabled: true });
  assert.equal(third.opacity, 0);
  assert.equal(third.blend, "source-over");
  assert.equal(third.dataUrl, "");
  assert.equal(third.maskEnabled, false);
  assert.equal(third.maskDataUrl, "data:image/png;base64,BB");
  assert.equal(fourth.name, "Calque 4");
  assert.equal(doc.parseProject(project({ layers: [] }), NOW).activeLayerId, "");
});

test("project writing: key order, 2-space indent, the writer's format, version and time", () => {
  const text = doc.serializeProject({
    name: "essai.png", width: 4, height: 3, activeLayerId: "l_bg", format: "faux", version: 9,
    globalAdjustments: { ...doc.NEUTRAL_ADJUSTMENTS, hue: 30 },
    layers: [{ id: "l_bg", name: "Photo d’origine", x: 0, y: 0, visible: true, opacity: 100, blend: "source-over",
      locked: false, lockAlpha: false, dataUrl: "data:image/png;base64,QQ==", maskEnabled: true, styles: {} },
    { id: "l_2", name: "M", x: 1, y: 2, visible: true, opacity: 50, blend: "screen", locked: true, lockAlpha: false,
      dataUrl: "data:image/png;base64,QQ==", maskDataUrl: "data:image/png;base64,TQ==", maskEnabled: false, styles: {} }],
  }, NOW);
  const data = JSON.parse(text);
  assert.deepEqual(Object.keys(data), ["format", "version", "id", "name", "width", "height", "savedAt", "activeLayerId", "globalAdjustments", "layers"]);
  assert.deepEqual(Object.keys(data.globalAdjustments), ["brightness", "contrast", "saturate", "sepia", "grayscale", "hue", "invert", "vignette", "blurPx"]);
  assert.deepEqual(Object.keys(data.layers[0]), ["id", "name", "x", "y", "visible", "opacity", "blend", "locked", "lockAlpha", "dataUrl", "maskEnabled", "styles"]);
  assert.deepEqual(Object.keys(data.layers[1]), ["id", "name", "x", "y", "visible", "opacity", "blend", "locked", "lockAlpha", "dataUrl", "maskDataUrl", "maskEnabled", "styles"]);
  assert.equal(data.format, "velmarix-img");
  assert.equal(data.version, 1);
  assert.equal(data.id, `img_${NOW}`);
  assert.equal(data.savedAt, "2026-01-02T03:04:05.000Z");
  assert.ok(text.startsWith('{\n  "format": "velmarix-img",\n  "version": 1,\n'));
  assert.deepEqual(doc.parseProject(text, NOW).layers[1].styles, doc.DEFAULT_STYLES);
  assert.ok(doc.looksLikeProject(text));
  assert.ok(!doc.looksLikeProject("velmarix-img"));
  assert.ok(!doc.looksLikeProject(""));
});

test("layer counter after loading stays above every loaded l_{n}", () => {
  const cases = [[[], 0], [[{ id: "l_bg" }, { id: "l_2" }], 2], [[{ id: "l_bg" }, { id: "l_9" }], 9],
    [[{ id: "l_3" }, { id: "x" }, { id: "l_flat" }, { id: "l_1" }], 4], [[{ id: "l_02" }], 2]];
  for (const [layers, counter] of cases) assert.equal(doc.layerCounterAfterLoad(layers), counter, JSON.stringify(layers));
});

test("save paths: proposed name, filter order, extension rules", () => {
  assert.equal(doc.defaultSaveName("vacances.jpeg", "image/webp"), "vacances-retouche.webp");
  assert.equal(doc.defaultSaveName("montage.png", "image/jpeg"), "montage-retouche.jpg");
  assert.equal(doc.defaultSaveName("", "application/pdf"), "photo-retouche.pdf");
  assert.equal(doc.defaultSaveName("archive.tar.gz", "image/png"), "archive.tar-retouche.png");
  assert.deepEqual(doc.saveFilters("image/png").map((f) => f.name),
    ["PNG Sans perte (.png)", "JPEG Compressé (.jpg)", "WebP Ultra léger (.webp)", "Document PDF (.pdf)"]);
  assert.deepEqual(doc.saveFilters("image/jpeg")[0], { name: "JPEG Compressé (.jpg)", extensions: ["jpg", "jpeg"] });
  const cases = [
    ["/t/sortie", "image/jpeg", "/t/sortie.jpg", "image/jpeg"],
    ["/t/sortie.png", "image/jpeg", "/t/sortie.png", "image/png"],
    ["/t/a.JPEG", "image/png", "/t/a.JPEG", "image/jpeg"],
    ["/t/a.webp", "image/png", "/t/a.webp", "image/webp"],
    ["/t/a.gif", "application/pdf", "/t/a.gif.pdf", "application/pdf"],
    ["/t/a.Pdf", "image/png", "/t/a.Pdf", "application/pdf"],
  ];
  for (const [chosen, mime, path, written] of cases) assert.deepEqual(doc.resolveSavePath(chosen, mime), { path, mime: written }, chosen);
});

test("output size fields and the size estimate", () => {
  const sides = [["", 1200, 1200], ["0", 1200, 1200], ["  ", 800, 800], ["5", 800, 16], ["640.4", 800, 640],
    ["9999", 800, 8000], ["abc", 300, 300], ["", 10, 16]];
  for (const [field, docSide, used] of sides) assert.equal(doc.outputSide(field, docSide), used, `${field}/${docSide}`);
  assert.equal(doc.sizeEstimate(100, 100, "image/png", 0.92), "Poids estimé : ~13.7 Ko");
  assert.equal(doc.sizeEstimate(1920, 1080, "image/jpeg", 0.92), "Poids estimé : ~465.8 Ko");
  assert.equal(doc.sizeEstimate(20, 20, "image/webp", 0.5), "Poids estimé : ~50 o");
  assert.equal(doc.sizeEstimate(4000, 3000, "image/png", 1), "Poids estimé : ~16.0 Mo");
  assert.equal(doc.sizeEstimate(100, 100, "application/pdf", 0.92), "Format PDF vectoriel/image");
});

test("filter chain text, presets and the buffer fallback of the chain", () => {
  assert.equal(doc.filterChain(doc.NEUTRAL_ADJUSTMENTS),
    "brightness(100%) contrast(100%) saturate(100%) sepia(0%) grayscale(0%) hue-rotate(0deg) invert(0%) blur(0px)");
  const cinema = doc.applyPreset({ ...doc.NEUTRAL_ADJUSTMENTS, invert: 100 }, "cinema");
  assert.deepEqual(cinema, { brightness: 96, contrast: 122, saturate: 92, sepia: 12, grayscale: 0, hue: -6, invert: 100, vignette: 34, blurPx: 0 });
  assert.equal(doc.filterChain(cinema),
    "brightness(96%) contrast(122%) saturate(92%) sepia(12%) grayscale(0%) hue-rotate(-6deg) invert(100%) blur(0px)");
  assert.deepEqual(doc.PRESETS.map((p) => p.key), ["orig", "auto", "vivid", "cinema", "bw", "sepia", "vintage", "cool", "drama"]);
  const red = new Uint8ClampedArray([255, 0, 0, 255, 10, 20, 30, 40]);
  const apply = (over) => Array.from(doc.applyFilterChain(red, 2, 1, { ...doc.NEUTRAL_ADJUSTMENTS, ...over }));
  assert.deepEqual(apply({}), Array.from(red));
  assert.deepEqual(apply({ grayscale: 100 }).slice(0, 4), [54, 54, 54, 255]);
  assert.deepEqual(apply({ invert: 100 }), [0, 255, 255, 255, 245, 235, 225, 40]);
  assert.deepEqual(apply({ brightness: 50 }).slice(0, 4), [128, 0, 0, 255]);
  assert.deepEqual(apply({ contrast: 50 }).slice(0, 4), [191, 64, 64, 255]);
  assert.deepEqual(apply({ saturate: 0 }).slice(0, 4), [54, 54, 54, 255]);
  assert.deepEqual(apply({ sepia: 100 }).slice(0, 4), [100, 89, 69, 255]);
  assert.deepEqual(apply({ hue: 360 }), Array.from(red));
  const flat = new Uint8ClampedArray(5 * 5 * 4).fill(200);
  assert.deepEqual(doc.applyFilterChain(flat, 5, 5, { ...doc.NEUTRAL_ADJUSTMENTS, blurPx: 3 }), flat, "blur of a flat picture");
});

test("snapshot history: 25 kept, the oldest dropped, a new change empties redo", () => {
  const history = new doc.SnapshotHistory();
  for (let k = 1; k <= 26; k += 1) history.push(k);
  assert.equal(history.undoStack.length, 25);
  assert.equal(history.undoStack[0], 2);
  assert.equal(history.undo("now"), 26);
  assert.equal(history.redo("back"), "now");
  assert.equal(history.undo("again"), "back");
  history.push("change");
  assert.equal(history.redo("x"), null);
  history.clear();
  assert.equal(history.undo("x"), null);
});

test("paint bucket: tolerance + 8 per channel, the colour at the opacity's alpha, its no-op", () => {
  const buf = new Uint8ClampedArray([100, 100, 100, 255, 108, 92, 100, 255, 109, 100, 100, 255, 100, 100, 100, 255]);
  const out = doc.bucketFill(buf, 4, 1, 0, 0, 0, [255, 0, 0], 50);
  assert.deepEqual(Array.from(out), [255, 0, 0, 128, 255, 0, 0, 128, 109, 100, 100, 255, 100, 100, 100, 255]);
  assert.equal(doc.bucketFill(out, 4, 1, 0, 0, 0, [255, 0, 0], 50), null, "already that colour and alpha");
  assert.notEqual(doc.bucketFill(out, 4, 1, 0, 0, 0, [255, 0, 0], 100), null, "same colour, other alpha");
  assert.equal(doc.bucketFill(buf, 4, 1, 9, 0, 0, [255, 0, 0], 50), null);
  const wide = doc.bucketFill(buf, 4, 1, 0, 0, 1, [0, 0, 255], 100);
  assert.deepEqual(Array.from(wide.slice(8, 12)), [0, 0, 255, 255], "tolerance 1 allows 9");
  const selected = doc.bucketFill(buf, 4, 1, 0, 0, 50, [0, 0, 0], 100, { width: 4, height: 1, data: Uint8Array.from([255, 0, 0, 255]) });
  assert.deepEqual(Array.from(selected), [0, 0, 0, 255, 108, 92, 100, 255, 109, 100, 100, 255, 0, 0, 0, 255]);
});

test("dodge and burn: linear fall-off over the radius, selection honoured", () => {
  const width = 20;
  const buf = new Uint8ClampedArray(width * 4).fill(100);
  const dodged = doc.dodgeBurn(buf, width, 1, 5, 0, 12, 100, 1);
  const row = Array.from({ length: width }, (_, x) => dodged[x * 4]);
  // Radius max(6, 6) = 6: 18 at the centre, round(18 × (1 − d / 6)) beside it, nothing from d = 6.
  assert.deepEqual(row.slice(0, 12), [103, 106, 109, 112, 115, 118, 115, 112, 109, 106, 103, 100]);
  const burnt = doc.dodgeBurn(buf, width, 1, 5, 0, 40, 50, -1);
  assert.equal(burnt[5 * 4], 91);
  assert.equal(burnt[5 * 4 + 3], 100, "alpha unchanged");
  const only = { width, height: 1, data: new Uint8Array(width) };
  only.data[6] = 255;
  const masked = doc.dodgeBurn(buf, width, 1, 5, 0, 12, 100, 1, only);
  assert.deepEqual([masked[20], masked[24], masked[28]], [100, 115, 100]);
});

test("selection delete, drag thresholds and colour texts", () => {
  const buf = new Uint8ClampedArray([1, 2, 3, 255, 1, 2, 3, 200, 1, 2, 3, 255]);
  const out = doc.deleteSelection(buf, { width: 3, height: 1, data: Uint8Array.from([255, 128, 0]) });
  assert.deepEqual(Array.from(out), [1, 2, 3, 0, 1, 2, 3, 100, 1, 2, 3, 255]);
  assert.equal(doc.gradientDrawn({ x: 0, y: 0 }, { x: 4, y: 0 }), false);
  assert.equal(doc.gradientDrawn({ x: 0, y: 0 }, { x: 3, y: 3 }), true);
  assert.equal(doc.selectionDragTooSmall({ x: 0, y: 0 }, { x: 40, y: 3 }), true);
  assert.equal(doc.selectionDragTooSmall({ x: 0, y: 0 }, { x: -4, y: -4 }), false);
  assert.equal(doc.rgbToHex(255, 16, 0), "#ff1000");
  assert.deepEqual(doc.hexToRgb("#EF4444"), [239, 68, 68]);
  assert.deepEqual(doc.hexToRgb("rouge"), [0, 0, 0]);
  assert.equal(doc.toolForKey("v"), "move");
  assert.equal(doc.toolForKey("J"), "spotHeal");
  assert.equal(doc.toolForKey("X"), null);
  assert.equal(doc.TOOLS.length, 27);
});

test("live adjustments: each control moved and returned to neutral restores the base bit for bit", () => {
  const width = 6, height = 5;
  const base = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < base.length; i += 1) base[i] = (i * 37 + 11) % 256;
  const moves = { temperature: 30, vibrance: 40, clarity: 50, shadows: 20, highlights: -30, hslHue: 40, hslSat: -50,
    hslLight: 20, black: 30, gamma: 1.6, white: 200, curveShadows: 90, curveMid: 100, curveHighlights: 210,
    balanceRed: 30, balanceGreen: -20, balanceBlue: 10 };
  for (const [key, value] of Object.entries(moves)) {
    const moved = doc.liveAdjust(base, width, height, { ...doc.LIVE_NEUTRAL, [key]: value });
    assert.notDeepEqual(moved, base, `${key} changes the picture`);
  }
  const all = doc.liveAdjust(base, width, height, { ...doc.LIVE_NEUTRAL, ...moves });
  assert.notDeepEqual(all, base);
  assert.deepEqual(doc.liveAdjust(base, width, height, { ...doc.LIVE_NEUTRAL }), base);
  assert.deepEqual(doc.liveAdjust(base, width, height, { ...doc.LIVE_NEUTRAL, gamma: 1.005 }), base, "gamma within 0.01 of 1");
  assert.equal(doc.transformActive({ ...doc.LIVE_NEUTRAL, scale: 101 }), false);
  assert.equal(doc.transformActive({ ...doc.LIVE_NEUTRAL, scale: 98.9 }), true);
  assert.equal(doc.transformActive({ ...doc.LIVE_NEUTRAL, skew: 1 }), true);
  // The steps apply in order: levels first, then the colour balance on the levelled values.
  const grey = new Uint8ClampedArray([128, 128, 128, 255]);
  const stepped = doc.liveAdjust(grey, 1, 1, { ...doc.LIVE_NEUTRAL, black: 128, balanceRed: 40, balanceRange: "shd" });
  assert.deepEqual(Array.from(stepped), [50, 0, 0, 255]);
});
