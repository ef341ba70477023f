import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { PHOTO_OPS as ops } from "./index.js";

/** A buffer from [r, g, b, a] pixels. */
const px = (...pixels) => new Uint8ClampedArray(pixels.flat());
/** A buffer of grey opaque pixels from their values. */
const grey = (...values) => px(...values.map((v) => [v, v, v, 255]));
/** The red channel of every pixel. */
const reds = (buf) => Array.from(buf).filter((_, i) => i % 4 === 0);
const alphas = (buf) => Array.from(buf).filter((_, i) => i % 4 === 3);
const hash = (buf) => createHash("sha256").update(buf).digest("hex");
const maskOf = (width, height, values) => ({ width, height, data: Uint8Array.from(values) });
const ones = (mask) => Array.from(mask.data, (v) => (v ? 1 : 0)).join("");

/** A deterministic 9 × 7 test picture with varied colours and alphas. */
function sample(width = 9, height = 7) {
  const buf = new Uint8ClampedArray(width * height * 4);
  let seed = 12345;
  for (let i = 0; i < buf.length; i += 1) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    buf[i] = (seed >> 8) & 255;
  }
  for (let i = 3; i < buf.length; i += 16) buf[i] = 255;
  return buf;
}

test("clamp then truncate, and the masked blend's three cases", () => {
  for (const [v, out] of [[-3, 0], [0, 0], [12.9, 12], [254.999, 254], [255, 255], [300, 255], [NaN, 0]]) {
    assert.equal(ops.clamp8(v), out, String(v));
  }
  const old = px([0, 100, 200, 255], [10, 20, 30, 40], [50, 50, 50, 50], [9, 9, 9, 9]);
  const next = px([255, 0, 100, 0], [110, 120, 130, 140], [150, 150, 150, 150], [200, 200, 200, 200]);
  // Mask values 0, 255 and 51 (c = 0.2); the fourth pixel lies beyond the mask and keeps its values.
  const out = ops.maskedBlend(old, next, maskOf(3, 1, [0, 255, 51]));
  assert.deepEqual(Array.from(out), [0, 100, 200, 255, 110, 120, 130, 140, 70, 70, 70, 70, 9, 9, 9, 9]);
  assert.equal(ops.maskedBlend(old, next, null), next);
});

test("rectangle and ellipse masks: negative sizes, clipping, centres", () => {
  // Dragged up and to the left from (3, 2): columns 1–2, rows 0–1.
  assert.equal(ones(ops.rectMask(5, 3, 3, 2, -2, -1.5)), "01100" + "01100" + "00000");
  assert.equal(ones(ops.rectMask(4, 2, -2, -2, 4, 3)), "1100" + "0000");
  assert.equal(ones(ops.rectMask(3, 1, 1, 0, 0, 1)), "000");
  // A 4 × 4 box: centre (2, 2), radii 2: the four corner pixels fall outside.
  assert.equal(ones(ops.ellipseMask(4, 4, 0, 0, 4, 4)), "0110" + "1111" + "1111" + "0110");
  // Radii are at least 1: a one-pixel-wide box still holds its column.
  assert.equal(ones(ops.ellipseMask(3, 3, 1, 0, 1, 3)), "010" + "010" + "010");
  // A box partly outside keeps its own centre: only the quarter inside the picture shows.
  assert.equal(ones(ops.ellipseMask(3, 3, -2, -2, 4, 4)), "110" + "100" + "000");
});

test("polygon masks: spans between crossing pairs, even-odd, fewer than three points", () => {
  assert.equal(ones(ops.polygonMask(4, 4, [{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 0, y: 4 }])), "1111" + "1110" + "1100" + "1000");
  assert.equal(ones(ops.polygonMask(4, 4, [{ x: 0, y: 0 }, { x: 4, y: 4 }])), "0".repeat(16));
  // A five-pointed star drawn in one stroke: its centre is crossed twice and stays outside.
  const star = [0, 1, 2, 3, 4].map((k) => {
    const a = (-90 + k * 144) * (Math.PI / 180);
    return { x: 10 + 9 * Math.cos(a), y: 10 + 9 * Math.sin(a) };
  });
  const mask = ops.polygonMask(20, 20, star);
  assert.equal(mask.data[10 * 20 + 10], 0);
  assert.equal(mask.data[4 * 20 + 10], 255);
  // Points beyond the picture are clipped, not wrapped.
  const big = ops.polygonMask(3, 2, [{ x: -10, y: -10 }, { x: 10, y: -10 }, { x: 10, y: 10 }, { x: -10, y: 10 }]);
  assert.equal(ones(big), "111111");
});

test("magic wand and colour selection: four neighbours, tolerance sum, seeds outside", () => {
  const buf = px([10, 10, 10, 255], [13, 10, 10, 255], [200, 0, 0, 255],
    [200, 0, 0, 255], [10, 10, 16, 255], [10, 10, 10, 0]);
  // Tolerance 1 allows a sum of 3: the neighbour at +3 joins, +6 does not, nor does the diagonal.
  assert.equal(ones(ops.magicWand(buf, 3, 2, 0.7, 0.2, 1)), "110" + "000");
  assert.equal(ones(ops.magicWand(buf, 3, 2, 0, 0, 2)), "110" + "010");
  for (const [x, y] of [[-1, 0], [3, 0], [0, 2], [0, -0.5]]) assert.equal(ones(ops.magicWand(buf, 3, 2, x, y, 50)), "000000");
  // Colour selection ignores connectivity and alpha distance but skips transparent pixels.
  assert.equal(ones(ops.colorSelect(buf, 3, 2, 10, 10, 10, 2)), "110" + "010");
  assert.equal(ones(ops.colorSelect(buf, 3, 2, 200, 0, 0, 0)), "001" + "100");
});

test("invert, feather, grow and bounds of masks, with their limits", () => {
  assert.deepEqual(Array.from(ops.invertMask(maskOf(3, 1, [0, 128, 255])).data), [255, 127, 0]);
  const dot = maskOf(5, 1, [0, 0, 255, 0, 0]);
  assert.deepEqual(Array.from(ops.featherMask(dot, 1).data), [0, 85, 85, 85, 0]);
  assert.deepEqual(Array.from(ops.featherMask(dot, 0).data), [0, 85, 85, 85, 0], "radius below 1 counts as 1");
  // Radius 100 counts as 40: window 81 over the repeated edges leaves 255 / 81 = 3 everywhere.
  assert.deepEqual(Array.from(ops.featherMask(dot, 100).data), [3, 3, 3, 3, 3]);
  const square = maskOf(2, 2, [255, 0, 0, 0]);
  assert.deepEqual(Array.from(ops.featherMask(square, 1).data), [113, 56, 56, 28], "rows first, truncated between passes");
  const centre = maskOf(3, 3, [0, 0, 0, 0, 200, 0, 0, 0, 0]);
  assert.deepEqual(Array.from(ops.growMask(centre, 0).data), [0, 200, 0, 200, 200, 200, 0, 200, 0]);
  assert.deepEqual(Array.from(ops.growMask(centre, -1.4).data), [0, 200, 0, 200, 200, 200, 0, 200, 0]);
  const line = new Uint8Array(43);
  line[21] = 255;
  const grown = ops.growMask(maskOf(43, 1, line), 100);
  assert.equal(ones(grown), "0" + "1".repeat(41) + "0", "at most 20 rounds");
  assert.deepEqual(ops.maskBounds(maskOf(4, 3, [0, 0, 0, 0, 0, 0, 9, 0, 0, 9, 0, 0])), { x: 1, y: 1, w: 2, h: 2 });
  assert.equal(ops.maskBounds(maskOf(2, 2, [0, 0, 0, 0])), null);
});

test("histogram: non-transparent pixels only, rounded luma, largest count at least 1", () => {
  const h = ops.histogram(px([255, 0, 0, 255], [255, 0, 0, 255], [0, 0, 255, 1], [9, 9, 9, 0]));
  assert.equal(h.r[255], 2);
  assert.equal(h.b[255], 1);
  assert.equal(h.l[76], 2, "0.299 × 255 = 76.2");
  assert.equal(h.l[29], 1, "0.114 × 255 = 29.1");
  assert.equal(h.r[9], 0);
  assert.equal(h.max, 3, "green 0 counted three times");
  assert.equal(ops.histogram(px([1, 2, 3, 0])).max, 1);
});

test("levels: identity, black equal to white, gamma and output range", () => {
  const ramp = grey(...Array.from({ length: 256 }, (_, v) => v));
  assert.deepEqual(reds(ops.levels(ramp, 0, 1, 255)), Array.from({ length: 256 }, (_, v) => v));
  const flat = ops.levels(grey(99, 100, 101, 255), 100, 1, 100);
  assert.deepEqual(reds(flat), [0, 0, 255, 255]);
  assert.deepEqual(reds(ops.levels(grey(64, 0, 255), 0, 2, 255)), [128, 0, 255]);
  assert.deepEqual(reds(ops.levels(grey(0, 255, 128), 0, 1, 255, 10, 20)), [10, 20, 15]);
  // Gamma is clamped to 0.1–5: 10 behaves as 5, 0 as 0.1.
  assert.deepEqual(reds(ops.levels(grey(128), 0, 10, 255)), reds(ops.levels(grey(128), 0, 5, 255)));
  assert.deepEqual(reds(ops.levels(grey(128), 0, 0, 255)), [0]);
  assert.deepEqual(alphas(ops.levels(px([50, 50, 50, 7]), 0, 2, 255)), [7]);
});

test("curves: the default points are the identity, unsorted sets, one channel", () => {
  const ramp = grey(...Array.from({ length: 256 }, (_, v) => v));
  const defaults = [{ x: 0, y: 0 }, { x: 64, y: 64 }, { x: 128, y: 128 }, { x: 192, y: 192 }, { x: 255, y: 255 }];
  assert.deepEqual(Array.from(ops.curves(ramp, defaults, "rgb")), Array.from(ramp));
  const unsorted = [{ x: 255, y: 255 }, { x: 0, y: 0 }, { x: 128, y: 200 }];
  assert.deepEqual(reds(ops.curves(grey(0, 64, 128, 255), unsorted, "rgb")), [0, 109, 200, 255]);
  // Only the green channel follows; beyond the end points the end values hold.
  const raised = [{ x: 10, y: 50 }, { x: 200, y: 240 }];
  const out = ops.curves(px([5, 5, 5, 255], [220, 220, 220, 255]), raised, "g");
  assert.deepEqual(Array.from(out), [5, 50, 5, 255, 220, 240, 220, 255]);
  assert.deepEqual(Array.from(ops.curves(px([1, 2, 3, 4]), [], "rgb")), [1, 2, 3, 4]);
});

test("colour balance by tone, threshold at its boundary, posterize limits, invert", () => {
  assert.deepEqual(Array.from(ops.colorBalance(grey(128), [0, 0, 0], [40, 0, 0], [0, 0, 0])), [178, 128, 128, 255]);
  assert.deepEqual(Array.from(ops.colorBalance(grey(0), [20, 0, -20], [80, 80, 80], [80, 80, 80])), [25, 0, 0, 255]);
  assert.deepEqual(Array.from(ops.colorBalance(grey(255), [80, 0, 0], [0, 0, 0], [-8, 0, 8])), [245, 255, 255, 255]);
  // Mid grey 128 reaches threshold 128 (its float luma is a hair below 128).
  assert.deepEqual(reds(ops.threshold(grey(128, 127))), [255, 0]);
  assert.deepEqual(reds(ops.threshold(px([255, 0, 0, 255], [255, 0, 0, 255]), 76)), [255, 255]);
  assert.deepEqual(reds(ops.threshold(px([255, 0, 0, 255]), 76.3)), [0]);
  assert.deepEqual(reds(ops.posterize(grey(31, 32, 100, 255))), [0, 64, 128, 255]);
  assert.deepEqual(reds(ops.posterize(grey(127, 128), 1)), [0, 255], "1 level works as 2");
  assert.deepEqual(reds(ops.posterize(grey(4, 5), 40)), [0, 8], "40 levels work as 32");
  assert.deepEqual(Array.from(ops.invert(px([0, 100, 255, 30]))), [255, 155, 0, 30]);
});

test("the three desaturations", () => {
  const buf = px([200, 100, 50, 255]);
  assert.deepEqual(Array.from(ops.desaturate(buf, "luminance")), [118, 118, 118, 255]);
  assert.deepEqual(Array.from(ops.desaturate(buf, "lightness")), [125, 125, 125, 255]);
  assert.deepEqual(Array.from(ops.desaturate(buf, "average")), [117, 117, 117, 255]);
});

test("hue, saturation and lightness by range", () => {
  const red = px([255, 0, 0, 255]);
  assert.deepEqual(Array.from(ops.hslAdjust(red, 120, 0, 0, "red")), [0, 255, 0, 255]);
  assert.deepEqual(Array.from(ops.hslAdjust(red, 120, 0, 0, "green")), [255, 0, 0, 255], "120° away: weight 0");
  assert.deepEqual(Array.from(ops.hslAdjust(red, 0, 0, -100, "all")), [0, 0, 0, 255]);
  assert.deepEqual(Array.from(ops.hslAdjust(red, 0, -100, 0, "all")), [128, 128, 128, 255]);
  // Orange (hue 30) is 30° from red: weight 1/3, so −90 % saturation keeps 70 % of it.
  assert.deepEqual(Array.from(ops.hslAdjust(px([255, 128, 0, 255]), 0, -90, 0, "red")), [217, 128, 38, 255]);
  // Hue 345° lies 15° from the red range across 0°/360°: weight 2/3.
  assert.deepEqual(Array.from(ops.hslAdjust(px([255, 0, 64, 255]), 0, 0, -40, "red")), [187, 0, 47, 255]);
  assert.deepEqual(Array.from(ops.hslAdjust(px([255, 0, 0, 0]), 120, 0, 0, "all")), [255, 0, 0, 0], "transparent pixels stay");
});

test("temperature, vibrance and clarity", () => {
  assert.deepEqual(Array.from(ops.tempVibranceClarity(grey(100), 1, 1, 10, 0, 0)), [109, 101, 91, 255]);
  assert.deepEqual(Array.from(ops.tempVibranceClarity(px([100, 100, 100, 0]), 1, 1, 10, 0, 0)), [100, 100, 100, 0]);
  assert.deepEqual(Array.from(ops.tempVibranceClarity(px([200, 100, 100, 255]), 1, 1, 0, 50, 0)), [200, 84, 84, 255]);
  // Clarity adds (source − box blur of radius 3) × C / 100: on a row [0, 90] the blur is [38, 51].
  const out = ops.tempVibranceClarity(grey(0, 90), 2, 1, 0, 0, 50);
  assert.deepEqual(reds(out), [0, 110]);
  assert.deepEqual(Array.from(ops.tempVibranceClarity(grey(77, 77, 77), 3, 1, 0, 0, 80)), Array.from(grey(77, 77, 77)));
});

test("shadows and highlights", () => {
  // 1.15 × 50 is 57.49999… in binary floating point: it rounds down.
  assert.deepEqual(Array.from(ops.shadowsHighlights(grey(0), 50, 0)), [57, 57, 57, 255]);
  assert.deepEqual(Array.from(ops.shadowsHighlights(grey(255), 0, 50)), [198, 198, 198, 255]);
  assert.deepEqual(Array.from(ops.shadowsHighlights(grey(255), 80, 0)), [255, 255, 255, 255]);
  // Mid grey lies in neither zone: 1 − 1.6 × 0.5 = 0.2 and 1.6 × 0.5 − 0.6 = 0.2 cancel for equal values.
  assert.deepEqual(reds(ops.shadowsHighlights(grey(128), 40, 40)), [128]);
  assert.deepEqual(reds(ops.shadowsHighlights(grey(128), 40, 0)), [132]);
});

test("blurs and sharpening: edges repeated, averages truncated, radius limits", () => {
  assert.deepEqual(reds(ops.boxBlur(grey(0, 30, 90), 3, 1, 1)), [10, 40, 70]);
  assert.deepEqual(reds(ops.boxBlur(grey(0, 2, 2), 3, 1, 1)), [0, 1, 2]);
  assert.deepEqual(reds(ops.boxBlur(grey(0, 2, 2), 3, 1, 0)), [0, 1, 2], "radius 0 counts as 1");
  assert.deepEqual(reds(ops.boxBlur(grey(0, 0, 255), 3, 1, 90)), [120, 125, 130], "radius 90 counts as 25: window 51");
  assert.deepEqual(Array.from(ops.boxBlur(px([0, 0, 0, 0], [90, 90, 90, 255]), 1, 2, 1)), [30, 30, 30, 85, 60, 60, 60, 170]);
  assert.deepEqual(reds(ops.unsharpMask(grey(0, 30, 90), 3, 1, 1.2, 1)), [0, 18, 114]);
  assert.deepEqual(reds(ops.highPass(grey(0, 30, 90), 3, 1, 1)), [118, 118, 148]);
  assert.deepEqual(reds(ops.bloom(grey(100), 1, 1, 0.5)), [130]);
  assert.deepEqual(alphas(ops.unsharpMask(px([0, 0, 0, 10], [200, 200, 200, 250]), 2, 1)), [10, 250]);
  assert.deepEqual(reds(ops.motionBlur(grey(0, 30, 90), 3, 1, 1, 0)), [10, 40, 70], "length 1 counts as 3");
  assert.deepEqual(reds(ops.motionBlur(grey(0, 30, 90), 3, 1, 3, 90)), [0, 30, 90], "vertical on one row");
  // Radial: the first pixel of a 41-px ramp (5 per column) samples columns 0,0,1,1,1,1,2,2,2,2,3,3.
  const ramp41 = grey(...Array.from({ length: 41 }, (_, x) => 5 * x));
  assert.deepEqual(reds(ops.radialBlur(ramp41, 41, 1, 12)).slice(0, 1), [7]);
  assert.equal(reds(ops.radialBlur(ramp41, 41, 1, 12))[20], 100, "the centre samples itself");
});

test("convolution, emboss, Sobel, pixelate, channel shift, oil paint and halftone", () => {
  assert.deepEqual(Array.from(ops.emboss(px([10, 10, 10, 40], [20, 20, 20, 50]), 2, 1)), [168, 168, 168, 40, 178, 178, 178, 50]);
  assert.deepEqual(reds(ops.convolve(grey(10, 20, 30), 3, 1, [1, 1, 1, 1, 1, 1, 1, 1, 1], 9, 0.5)), [14, 21, 27]);
  assert.deepEqual(reds(ops.sobel(grey(10, 20), 2, 1)), [40, 40]);
  assert.deepEqual(reds(ops.sobel(grey(50, 50, 50, 50), 2, 2)), [0, 0, 0, 0]);
  assert.deepEqual(reds(ops.pixelate(grey(10, 21, 50), 3, 1, 2)), [15, 15, 50]);
  assert.deepEqual(reds(ops.pixelate(grey(10, 21, 50), 3, 1, 1)), [15, 15, 50], "block 1 counts as 2");
  const shifted = ops.channelShift(px([10, 0, 40, 255], [20, 0, 50, 255], [30, 0, 60, 255]), 3, 1, 1);
  assert.deepEqual(Array.from(shifted), [10, 0, 50, 255, 10, 0, 60, 255, 20, 0, 60, 255]);
  assert.deepEqual(reds(ops.oilPaint(grey(10, 10, 200), 3, 1, 1)), [10, 10, 200]);
  assert.deepEqual(reds(ops.oilPaint(grey(10, 200, 200, 10), 4, 1, 1)), [10, 200, 200, 10]);
  const dots = ops.halftone(grey(...new Array(16).fill(0)), 4, 4, 4);
  assert.equal(reds(dots).map((v) => (v === 0 ? "x" : v === 245 ? "." : "?")).join(""), ".xxx" + "xxxx" + "xxxx" + "xxxx", "one cell centred at (2, 2), radius 2.24");
  assert.deepEqual(Array.from(ops.halftone(px([200, 100, 0, 77]), 1, 1, 4)), [245, 245, 245, 77]);
});

test("noise with a fixed draw: monochrome and per channel, transparent pixels untouched", () => {
  const half = () => 0.75;
  assert.deepEqual(Array.from(ops.noise(px([100, 250, 0, 255], [1, 2, 3, 0]), 24, true, null, half)), [112, 255, 12, 255, 1, 2, 3, 0]);
  const draws = [0, 0.5, 1 - 1e-9];
  let k = 0;
  const next = () => draws[k++ % draws.length];
  assert.deepEqual(Array.from(ops.noise(grey(100), 10, false, null, next)), [90, 100, 109, 255]);
});

test("spot healing, liquify push and sponge", () => {
  const empty = new Uint8ClampedArray(10 * 10 * 4);
  assert.deepEqual(ops.spotHeal(empty, 10, 10, 5, 5, 4), empty, "no ring sample: nothing changes");
  const flat = grey(...new Array(400).fill(90));
  assert.deepEqual(ops.spotHeal(flat, 20, 20, 10, 10, 4), flat);
  // A dark spot on a plain field heals towards the field; its centre moves fully (weight 1).
  const spotted = grey(...new Array(400).fill(90));
  spotted.set([10, 10, 10], (10 * 20 + 10) * 4);
  assert.deepEqual(Array.from(ops.spotHeal(spotted, 20, 20, 10, 10, 4).subarray(840, 844)), [90, 90, 90, 255]);
  // Liquify: pushing 4 px to the right moves the pixel 3 px to the left of the centre into it.
  const ramp = grey(...Array.from({ length: 30 }, (_, v) => v * 8));
  const pushed = ops.liquifyPush(ramp, 30, 1, { x: 11, y: 0 }, { x: 15, y: 0 }, 8);
  assert.equal(reds(pushed)[15], 12 * 8);
  assert.equal(reds(pushed)[5], 5 * 8, "beyond the radius");
  assert.deepEqual(ops.liquifyPush(ramp, 30, 1, { x: 15, y: 0 }, { x: 15, y: 0 }, 8), ramp);
  const colour = px([200, 100, 100, 255]);
  assert.deepEqual(Array.from(ops.sponge(colour, 1, 1, 0, 0, 1, true)), [232, 87, 87, 255]);
  assert.deepEqual(Array.from(ops.sponge(colour, 1, 1, 0, 0, 1, false)), [168, 113, 113, 255]);
});

test("background removal: clears from the border, fades the ring and stops there", () => {
  // 7 × 7: white border and centre, a ring at distance 130 between (t = 117.8 and 1.25 t = 147.25).
  const size = 7;
  const buf = new Uint8ClampedArray(size * size * 4);
  for (let y = 0; y < size; y += 1) for (let x = 0; x < size; x += 1) {
    const ring = Math.max(Math.abs(x - 3), Math.abs(y - 3)) === 2;
    buf.set(ring ? [255, 255, 125, 255] : [255, 255, 255, 255], (y * size + x) * 4);
  }
  const out = ops.removeBackground(buf, size, size);
  const a = alphas(out);
  assert.equal(a[0], 0);
  assert.equal(a[1 * size + 2], 106, "255 × (130 − 117.8) / 29.45");
  assert.equal(a[3 * size + 3], 255, "the flood stops at the ring");
  // Corners two black and two white: their grey mean is far from every border pixel.
  const far = new Uint8ClampedArray(4 * 4 * 4).fill(255);
  for (let p = 0; p < 16; p += 1) far.set([255, 0, 0, 255], p * 4);
  far.set([0, 0, 0, 255], 0);
  far.set([0, 0, 0, 255], 3 * 4);
  far.set([255, 255, 255, 255], 12 * 4);
  far.set([255, 255, 255, 255], 15 * 4);
  assert.deepEqual(ops.removeBackground(far, 4, 4), far);
});

test("every operation leaves its input unchanged, and a zero mask gives the input back bit for bit", () => {
  const w = 9, h = 7;
  const zero = { width: w, height: h, data: new Uint8Array(w * h) };
  const curvePts = [{ x: 0, y: 30 }, { x: 128, y: 90 }, { x: 255, y: 200 }];
  const masked = {
    levels: (b, m) => ops.levels(b, 20, 1.4, 230, 0, 255, m),
    curves: (b, m) => ops.curves(b, curvePts, "rgb", m),
    colorBalance: (b, m) => ops.colorBalance(b, [10, 0, 0], [0, 20, 0], [0, 0, -30], m),
    threshold: (b, m) => ops.threshold(b, 100, m),
    posterize: (b, m) => ops.posterize(b, 4, m),
    invert: (b, m) => ops.invert(b, m),
    desaturate: (b, m) => ops.desaturate(b, "luminance", m),
    hslAdjust: (b, m) => ops.hslAdjust(b, 40, 30, 10, "all", m),
    tempVibranceClarity: (b, m) => ops.tempVibranceClarity(b, w, h, 20, 30, 40, m),
    shadowsHighlights: (b, m) => ops.shadowsHighlights(b, 30, 30, m),
    convolve: (b, m) => ops.emboss(b, w, h, m),
    boxBlur: (b, m) => ops.boxBlur(b, w, h, 3, m),
    unsharpMask: (b, m) => ops.unsharpMask(b, w, h, 1.3, 2, m),
    sobel: (b, m) => ops.sobel(b, w, h, m),
    pixelate: (b, m) => ops.pixelate(b, w, h, 3, m),
    noise: (b, m) => ops.noise(b, 26, true, m),
    motionBlur: (b, m) => ops.motionBlur(b, w, h, 14, 30, m),
    radialBlur: (b, m) => ops.radialBlur(b, w, h, 12, m),
    channelShift: (b, m) => ops.channelShift(b, w, h, 2, m),
    oilPaint: (b, m) => ops.oilPaint(b, w, h, 2, m),
    halftone: (b, m) => ops.halftone(b, w, h, 4, m),
    bloom: (b, m) => ops.bloom(b, w, h, 0.55, m),
    highPass: (b, m) => ops.highPass(b, w, h, 4, m),
    spotHeal: (b, m) => ops.spotHeal(b, w, h, 4, 3, 4, m),
    sponge: (b, m) => ops.sponge(b, w, h, 4, 3, 6, true, m),
  };
  for (const [name, run] of Object.entries(masked)) {
    const input = sample(w, h);
    const before = hash(input);
    assert.equal(hash(run(input, zero)), before, `${name}: zero mask`);
    const out = run(input, null);
    assert.equal(hash(input), before, `${name}: input unchanged`);
    assert.notEqual(out, input, `${name}: a new buffer`);
  }
  for (const [name, run] of Object.entries({
    liquifyPush: (b) => ops.liquifyPush(b, w, h, { x: 2, y: 2 }, { x: 5, y: 3 }, 8),
    removeBackground: (b) => ops.removeBackground(b, w, h, 38),
    magicWand: (b) => ops.magicWand(b, w, h, 3, 3, 40),
  })) {
    const input = sample(w, h);
    const before = hash(input);
    run(input);
    assert.equal(hash(input), before, `${name}: input unchanged`);
  }
  assert.ok(Object.isFrozen(ops));
});
