// Tonal and colour operations: red, green and blue change, alpha never does; each result is then
// blended with the input by the optional selection mask.
import { boxBlurRaw, clamp, clamp8, copyOf, luma, maskedBlend } from "./common.js";

/** Counts of R, G, B and of round(luma) over non-transparent pixels, with the largest count (≥ 1). */
function histogram(buf) {
  const r = new Uint32Array(256), g = new Uint32Array(256), b = new Uint32Array(256), l = new Uint32Array(256);
  for (let i = 0; i < buf.length; i += 4) {
    if (buf[i + 3] === 0) continue;
    r[buf[i]] += 1;
    g[buf[i + 1]] += 1;
    b[buf[i + 2]] += 1;
    l[clamp8(Math.round(luma(buf[i], buf[i + 1], buf[i + 2])))] += 1;
  }
  let max = 1;
  for (const counts of [r, g, b, l]) for (const c of counts) if (c > max) max = c;
  return { r, g, b, l, max };
}

/** Applies a 256-entry table to the chosen colour channels ("rgb", "r", "g" or "b"). */
function applyTable(buf, table, channel, mask) {
  const out = copyOf(buf);
  const n = out.length;
  const single = { r: 0, g: 1, b: 2 }[channel];
  if (single === undefined) {
    for (let i = 0; i < n; i += 4) {
      out[i] = table[buf[i]];
      out[i + 1] = table[buf[i + 1]];
      out[i + 2] = table[buf[i + 2]];
    }
  } else {
    for (let i = single; i < n; i += 4) out[i] = table[buf[i]];
  }
  return maskedBlend(buf, out, mask);
}

function levelsTable(black, gamma, white, low = 0, high = 255) {
  const table = new Uint8Array(256);
  const range = Math.max(1, white - black);
  const exponent = 1 / clamp(gamma, 0.1, 5);
  for (let v = 0; v < 256; v += 1) {
    const t = clamp((v - black) / range, 0, 1);
    table[v] = clamp8(Math.round(low + Math.pow(t, exponent) * (high - low)));
  }
  return table;
}

function levels(buf, black, gamma, white, low = 0, high = 255, mask = null) {
  return applyTable(buf, levelsTable(black, gamma, white, low, high), "rgb", mask);
}

/**
 * Catmull-Rom table through the points sorted by x. A segment at either end has no outer neighbour:
 * it is extrapolated (P0 = 2·P1 − P2, P3 = 2·P2 − P1), so that points on a straight line give that
 * line. Repeating the end point instead bends the default curve away from the identity.
 * @param {{x:number,y:number}[]} points
 */
function curveTable(points) {
  const pts = [...points].map((p) => ({ x: Number(p.x), y: Number(p.y) })).sort((a, b) => a.x - b.x);
  const table = new Uint8Array(256);
  for (let v = 0; v < 256; v += 1) {
    if (pts.length === 0) {
      table[v] = v;
      continue;
    }
    const first = pts[0];
    const last = pts[pts.length - 1];
    let out;
    if (v <= first.x) out = first.y;
    else if (v >= last.x) out = last.y;
    else {
      let k = 0;
      while (k < pts.length - 2 && v >= pts[k + 1].x) k += 1;
      const p1 = pts[k].y;
      const p2 = pts[k + 1].y;
      const p0 = k > 0 ? pts[k - 1].y : 2 * p1 - p2;
      const p3 = k + 2 < pts.length ? pts[k + 2].y : 2 * p2 - p1;
      const t = (v - pts[k].x) / Math.max(1, pts[k + 1].x - pts[k].x);
      out = 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
    }
    table[v] = clamp8(Math.round(out));
  }
  return table;
}

function curves(buf, points, channel = "rgb", mask = null) {
  return applyTable(buf, curveTable(points), channel, mask);
}

/** @param {number[]} shadows @param {number[]} mids @param {number[]} highs  (red, green, blue) */
function colorBalance(buf, shadows, mids, highs, mask = null) {
  const out = copyOf(buf);
  for (let i = 0; i < buf.length; i += 4) {
    const L = luma(buf[i], buf[i + 1], buf[i + 2]) / 255;
    const ws = Math.max(0, 1 - 2 * L);
    const wh = Math.max(0, 2 * L - 1);
    const wm = Math.max(0, 1 - 2 * Math.abs(L - 0.5));
    for (let c = 0; c < 3; c += 1) {
      const offset = ((shadows[c] || 0) * ws + (mids[c] || 0) * wm + (highs[c] || 0) * wh) * 1.25;
      out[i + c] = clamp8(Math.round(buf[i + c] + offset));
    }
  }
  return maskedBlend(buf, out, mask);
}

/**
 * White where the luma reaches the threshold. The comparison is made on integer luma
 * (299 R + 587 G + 114 B against 1000 × threshold): in floating point a mid grey of 128 sums to
 * slightly less than 128 and would fall on the wrong side.
 */
function threshold(buf, level = 128, mask = null) {
  const out = copyOf(buf);
  const limit = 1000 * level;
  for (let i = 0; i < buf.length; i += 4) {
    const v = 299 * buf[i] + 587 * buf[i + 1] + 114 * buf[i + 2] >= limit ? 255 : 0;
    out[i] = v; out[i + 1] = v; out[i + 2] = v;
  }
  return maskedBlend(buf, out, mask);
}

function posterize(buf, levelCount = 5, mask = null) {
  const n = clamp(Math.round(levelCount), 2, 32);
  const step = 255 / (n - 1);
  const table = new Uint8Array(256);
  for (let v = 0; v < 256; v += 1) table[v] = clamp8(Math.round(Math.round(v / step) * step));
  return applyTable(buf, table, "rgb", mask);
}

function invert(buf, mask = null) {
  const table = new Uint8Array(256);
  for (let v = 0; v < 256; v += 1) table[v] = 255 - v;
  return applyTable(buf, table, "rgb", mask);
}

/** "luminance" (the studio's mode), "lightness", or the plain mean for any other mode. */
function desaturate(buf, mode = "luminance", mask = null) {
  const out = copyOf(buf);
  for (let i = 0; i < buf.length; i += 4) {
    const r = buf[i], g = buf[i + 1], b = buf[i + 2];
    let grey;
    if (mode === "luminance") grey = Math.round(0.2126 * r + 0.7152 * g + 0.0722 * b);
    else if (mode === "lightness") grey = Math.round((Math.max(r, g, b) + Math.min(r, g, b)) / 2);
    else grey = Math.round((r + g + b) / 3);
    out[i] = out[i + 1] = out[i + 2] = clamp8(grey);
  }
  return maskedBlend(buf, out, mask);
}

const RANGE_CENTRES = { red: 0, yellow: 60, green: 120, cyan: 180, blue: 240, magenta: 300 };

/** Standard HSL of 0–255 channels: hue in degrees, saturation and lightness 0–1. */
function rgbToHsl(r, g, b) {
  const R = r / 255, G = g / 255, B = b / 255;
  const max = Math.max(R, G, B), min = Math.min(R, G, B);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h;
  if (max === R) h = (G - B) / d + (G < B ? 6 : 0);
  else if (max === G) h = (B - R) / d + 2;
  else h = (R - G) / d + 4;
  return [h * 60, s, l];
}

function hueToChannel(p, q, t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1 / 6) return p + (q - p) * 6 * t;
  if (t < 1 / 2) return q;
  if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
  return p;
}

/** Back to 0–255 channels, each rounded and clamped. */
function hslToRgb(h, s, l) {
  const hue = (((h % 360) + 360) % 360) / 360;
  if (s === 0) {
    const v = clamp8(Math.round(l * 255));
    return [v, v, v];
  }
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  return [hueToChannel(p, q, hue + 1 / 3), hueToChannel(p, q, hue), hueToChannel(p, q, hue - 1 / 3)]
    .map((v) => clamp8(Math.round(v * 255)));
}

/** One channel of HSL → RGB, 0–255, rounded and clamped. */
function hslChannel(p, q, t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  let v;
  if (t < 1 / 6) v = p + (q - p) * 6 * t;
  else if (t < 1 / 2) v = q;
  else if (t < 2 / 3) v = p + (q - p) * (2 / 3 - t) * 6;
  else v = p;
  return clamp8(Math.round(v * 255));
}

// The per-pixel loop below repeats rgbToHsl and hslToRgb without their arrays: a photograph has
// millions of pixels and the mixer runs on every frame of a slider.
function hslAdjust(buf, dHue, dSat, dLight, range = "all", mask = null) {
  const out = copyOf(buf);
  const everywhere = range === "all" || !(range in RANGE_CENTRES);
  const centre = RANGE_CENTRES[range] ?? 0;
  for (let i = 0; i < buf.length; i += 4) {
    if (buf[i + 3] === 0) continue;
    const R = buf[i] / 255, G = buf[i + 1] / 255, B = buf[i + 2] / 255;
    const max = R > G ? (R > B ? R : B) : (G > B ? G : B);
    const min = R < G ? (R < B ? R : B) : (G < B ? G : B);
    const l = (max + min) / 2;
    let h = 0, s = 0;
    if (max !== min) {
      const d = max - min;
      s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
      if (max === R) h = (G - B) / d + (G < B ? 6 : 0);
      else if (max === G) h = (B - R) / d + 2;
      else h = (R - G) / d + 4;
      h *= 60;
    }
    let w = 1;
    if (!everywhere) {
      const diff = Math.abs(h - centre) % 360;
      w = 1 - Math.min(diff, 360 - diff) / 45;
      if (w <= 0) continue;
    }
    const ns = clamp(s * (1 + (dSat / 100) * w), 0, 1);
    const nl = clamp(l + (dLight / 200) * w, 0, 1);
    if (ns === 0) {
      const v = clamp8(Math.round(nl * 255));
      out[i] = out[i + 1] = out[i + 2] = v;
      continue;
    }
    const hue = ((((h + dHue * w) % 360) + 360) % 360) / 360;
    const q = nl < 0.5 ? nl * (1 + ns) : nl + ns - nl * ns;
    const p = 2 * nl - q;
    out[i] = hslChannel(p, q, hue + 1 / 3);
    out[i + 1] = hslChannel(p, q, hue);
    out[i + 2] = hslChannel(p, q, hue - 1 / 3);
  }
  return maskedBlend(buf, out, mask);
}

/** Temperature, then clarity against the radius-3 box blur of the source, then vibrance. */
function tempVibranceClarity(buf, width, height, temperature, vibrance, clarity, mask = null) {
  const out = copyOf(buf);
  const blurred = clarity !== 0 ? boxBlurRaw(buf, width, height, 4, 3) : null;
  const va = vibrance / 100;
  for (let i = 0; i < buf.length; i += 4) {
    if (buf[i + 3] === 0) continue;
    let r = buf[i] + 0.9 * temperature;
    let g = buf[i + 1] + 0.12 * temperature;
    let b = buf[i + 2] - 0.9 * temperature;
    if (blurred) {
      r += ((buf[i] - blurred[i]) * clarity) / 100;
      g += ((buf[i + 1] - blurred[i + 1]) * clarity) / 100;
      b += ((buf[i + 2] - blurred[i + 2]) * clarity) / 100;
    }
    if (vibrance !== 0) {
      const m = r > g ? (r > b ? r : b) : (g > b ? g : b);
      const q = (r + g + b) / 3;
      const a = va * (1 - (2 * Math.abs(m - q)) / 255);
      r += 0.65 * a * (r - m);
      g += 0.65 * a * (g - m);
      b += 0.65 * a * (b - m);
    }
    out[i] = clamp8(Math.round(r));
    out[i + 1] = clamp8(Math.round(g));
    out[i + 2] = clamp8(Math.round(b));
  }
  return maskedBlend(buf, out, mask);
}

/** A positive shadows value lifts the dark parts; a positive highlights value darkens the bright parts. */
function shadowsHighlights(buf, shadows, highlights, mask = null) {
  const out = copyOf(buf);
  for (let i = 0; i < buf.length; i += 4) {
    const L = luma(buf[i], buf[i + 1], buf[i + 2]) / 255;
    const s = Math.pow(Math.max(0, 1 - 1.6 * L), 1.5);
    const h = Math.pow(Math.max(0, 1.6 * L - 0.6), 1.5);
    const offset = 1.15 * shadows * s - 1.15 * highlights * h;
    for (let c = 0; c < 3; c += 1) out[i + c] = clamp8(Math.round(buf[i + c] + offset));
  }
  return maskedBlend(buf, out, mask);
}

export {
  colorBalance, curves, curveTable, desaturate, histogram, hslAdjust, hslToRgb, invert, levels, levelsTable,
  posterize, rgbToHsl, shadowsHighlights, tempVibranceClarity, threshold,
};
