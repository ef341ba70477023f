// Document-wide adjustments: the quick presets, the canvas filter chain, and the same chain
// computed on buffers for a canvas that ignores `filter`.
import { boxBlurRaw, clamp8 } from "../ops/common.js";

const PRESET_FIELDS = ["brightness", "contrast", "saturate", "sepia", "grayscale", "hue", "vignette", "blurPx"];

const PRESETS = Object.freeze([
  ["orig", "Original", [100, 100, 100, 0, 0, 0, 0, 0]],
  ["auto", "Auto ✨", [106, 114, 118, 0, 0, 0, 8, 0]],
  ["vivid", "Éclatant", [105, 116, 145, 0, 0, 0, 10, 0]],
  ["cinema", "Cinéma", [96, 122, 92, 12, 0, -6, 34, 0]],
  ["bw", "N & B", [104, 124, 100, 0, 100, 0, 18, 0]],
  ["sepia", "Sépia", [102, 108, 88, 78, 0, 0, 22, 0]],
  ["vintage", "Vintage", [104, 94, 82, 38, 0, -10, 28, 0]],
  ["cool", "Froid", [102, 106, 108, 0, 0, 16, 10, 0]],
  ["drama", "Dramatique", [92, 138, 84, 8, 0, 0, 44, 0]],
].map(([key, label, values]) => Object.freeze({ key, label, values: Object.freeze(values) })));

/** The adjustments after a preset: its eight fields set, invert left as it was. */
function applyPreset(adjustments, key) {
  const preset = PRESETS.find((p) => p.key === key);
  if (!preset) return { ...adjustments };
  const out = { ...adjustments };
  PRESET_FIELDS.forEach((field, i) => { out[field] = preset.values[i]; });
  return out;
}

/** The canvas filter text of the global adjustments. */
function filterChain(a) {
  return `brightness(${a.brightness}%) contrast(${a.contrast}%) saturate(${a.saturate}%) sepia(${a.sepia}%) `
    + `grayscale(${a.grayscale}%) hue-rotate(${a.hue}deg) invert(${a.invert}%) blur(${a.blurPx}px)`;
}

// Colour matrices of the Filter Effects functions (3 × 3, on 0–1 channels).
function saturateMatrix(s) {
  return [0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s,
    0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s,
    0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s];
}

function sepiaMatrix(amount) {
  const g = 1 - Math.min(1, amount);
  return [0.393 + 0.607 * g, 0.769 - 0.769 * g, 0.189 - 0.189 * g,
    0.349 - 0.349 * g, 0.686 + 0.314 * g, 0.168 - 0.168 * g,
    0.272 - 0.272 * g, 0.534 - 0.534 * g, 0.131 + 0.869 * g];
}

function grayscaleMatrix(amount) {
  const g = 1 - Math.min(1, amount);
  return [0.2126 + 0.7874 * g, 0.7152 - 0.7152 * g, 0.0722 - 0.0722 * g,
    0.2126 - 0.2126 * g, 0.7152 + 0.2848 * g, 0.0722 - 0.0722 * g,
    0.2126 - 0.2126 * g, 0.7152 - 0.7152 * g, 0.0722 + 0.9278 * g];
}

function hueRotateMatrix(degrees) {
  const a = (degrees * Math.PI) / 180;
  const c = Math.cos(a), s = Math.sin(a);
  return [0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928,
    0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.14, 0.072 - c * 0.072 - s * 0.283,
    0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072];
}

const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);

/** The chain's colour steps, in order, each a function of [r, g, b] in 0–1 (skipped when neutral). */
function colourSteps(a) {
  const steps = [];
  const matrix = (m) => (c) => [
    clamp01(m[0] * c[0] + m[1] * c[1] + m[2] * c[2]),
    clamp01(m[3] * c[0] + m[4] * c[1] + m[5] * c[2]),
    clamp01(m[6] * c[0] + m[7] * c[1] + m[8] * c[2])];
  const linear = (slope, intercept) => (c) => c.map((v) => clamp01(v * slope + intercept));
  if (a.brightness !== 100) steps.push(linear(a.brightness / 100, 0));
  if (a.contrast !== 100) steps.push(linear(a.contrast / 100, 0.5 - a.contrast / 200));
  if (a.saturate !== 100) steps.push(matrix(saturateMatrix(a.saturate / 100)));
  if (a.sepia > 0) steps.push(matrix(sepiaMatrix(a.sepia / 100)));
  if (a.grayscale > 0) steps.push(matrix(grayscaleMatrix(a.grayscale / 100)));
  if (a.hue % 360 !== 0) steps.push(matrix(hueRotateMatrix(a.hue)));
  if (a.invert > 0) {
    const k = Math.min(1, a.invert / 100);
    steps.push(linear(1 - 2 * k, k));
  }
  return steps;
}

/**
 * The filter chain applied to a buffer, for a canvas that ignores `filter`: the colour functions
 * through their matrices (a 256-entry table per channel when the steps keep channels apart), then
 * the blur as three box passes of the Gaussian's equivalent width.
 */
function applyFilterChain(buf, width, height, a) {
  const steps = colourSteps(a);
  let out = new Uint8ClampedArray(buf);
  if (steps.length > 0) {
    const cache = new Map();
    for (let i = 0; i < out.length; i += 4) {
      const key = (buf[i] << 16) | (buf[i + 1] << 8) | buf[i + 2];
      let rgb = cache.get(key);
      if (!rgb) {
        let c = [buf[i] / 255, buf[i + 1] / 255, buf[i + 2] / 255];
        for (const step of steps) c = step(c);
        rgb = c.map((v) => clamp8(Math.round(v * 255)));
        if (cache.size < 1 << 18) cache.set(key, rgb);
      }
      out[i] = rgb[0]; out[i + 1] = rgb[1]; out[i + 2] = rgb[2];
    }
  }
  if (a.blurPx > 0) {
    const d = Math.floor(a.blurPx * 3 * Math.sqrt(2 * Math.PI) / 4 + 0.5);
    const r = Math.max(1, Math.round((d - 1) / 2));
    for (let pass = 0; pass < 3; pass += 1) out = boxBlurRaw(out, width, height, 4, r);
  }
  return out;
}

export { applyFilterChain, applyPreset, filterChain, PRESETS };
