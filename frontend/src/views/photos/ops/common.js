// Shared arithmetic of the pixel operations: the clamp-then-truncate rule, the masked blend and the
// box averages every blur is built from. Buffers are RGBA8 (four bytes per pixel, rows from the top).

/** Limits a channel result to 0–255 and drops its fraction; NaN counts as 0. @param {number} v */
function clamp8(v) {
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : Math.trunc(v);
}

/** @param {number} v @param {number} lo @param {number} hi */
function clamp(v, lo, hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

/** Float luma of one pixel. */
function luma(r, g, b) {
  return 0.299 * r + 0.587 * g + 0.114 * b;
}

/** A fresh output buffer of the same length as the input. @param {ArrayLike<number>} src */
function like(src) {
  return new Uint8ClampedArray(src.length);
}

/** A copy of the input, so that operations that change only some pixels never touch it. */
function copyOf(src) {
  return new Uint8ClampedArray(src);
}

/**
 * Blends a result with the original by a selection mask: without a mask the result stands; with
 * one, c = mask / 255 per pixel, c ≤ 0 keeps the old pixel, c ≥ 1 takes the new one, otherwise each
 * channel is round(old × (1 − c) + new × c). Pixels beyond the mask's length keep the old values.
 * @param {ArrayLike<number>} old
 * @param {Uint8ClampedArray} result
 * @param {{data: ArrayLike<number>}|null|undefined} mask
 * @returns {Uint8ClampedArray}
 */
function maskedBlend(old, result, mask) {
  if (!mask) return result;
  const m = mask.data;
  const out = new Uint8ClampedArray(old);
  const pixels = old.length >> 2;
  const covered = Math.min(pixels, m.length);
  for (let p = 0; p < covered; p += 1) {
    const value = m[p];
    if (value <= 0) continue;
    const i = p << 2;
    if (value >= 255) {
      out[i] = result[i]; out[i + 1] = result[i + 1]; out[i + 2] = result[i + 2]; out[i + 3] = result[i + 3];
      continue;
    }
    const c = value / 255;
    const k = 1 - c;
    for (let j = i; j < i + 4; j += 1) out[j] = Math.round(old[j] * k + result[j] * c);
  }
  return out;
}

/**
 * One box pass along rows or columns: window 2r + 1, edge values repeated, integer results
 * (truncated), kept with running sums so the cost does not depend on the radius.
 * @param {ArrayLike<number>} src  values with `stride` interleaved channels
 * @param {Uint8ClampedArray|Uint8Array} dst
 * @param {number} width @param {number} height @param {number} channels @param {number} r
 * @param {boolean} alongRows
 */
function boxPass(src, dst, width, height, channels, r, alongRows) {
  if (!alongRows) return boxPassColumns(src, dst, width, height, channels, r);
  const lines = alongRows ? height : width;
  const n = alongRows ? width : height;
  const step = alongRows ? channels : width * channels;
  const lineStep = alongRows ? width * channels : channels;
  const window = 2 * r + 1;
  const last = n - 1;
  for (let line = 0; line < lines; line += 1) {
    const base = line * lineStep;
    for (let ch = 0; ch < channels; ch += 1) {
      const o = base + ch;
      let sum = (r + 1) * src[o];
      for (let k = 1; k <= r; k += 1) sum += src[o + (k < last ? k : last) * step];
      for (let x = 0; x < n; x += 1) {
        dst[o + x * step] = (sum / window) | 0;
        const add = x + r + 1;
        const drop = x - r;
        sum += src[o + (add < last ? add : last) * step] - src[o + (drop > 0 ? drop : 0) * step];
      }
    }
  }
}

/**
 * The column pass with one running sum per column, walking the rows in order: the same sums as a
 * pass down each column, without its strided memory reads.
 */
function boxPassColumns(src, dst, width, height, channels, r) {
  const stride = width * channels;
  const window = 2 * r + 1;
  const last = height - 1;
  const sums = new Float64Array(stride);
  for (let k = 0; k < stride; k += 1) sums[k] = (r + 1) * src[k];
  for (let row = 1; row <= r; row += 1) {
    const base = (row < last ? row : last) * stride;
    for (let k = 0; k < stride; k += 1) sums[k] += src[base + k];
  }
  for (let y = 0; y < height; y += 1) {
    const out = y * stride;
    const add = (y + r + 1 < last ? y + r + 1 : last) * stride;
    const drop = (y - r > 0 ? y - r : 0) * stride;
    for (let k = 0; k < stride; k += 1) {
      dst[out + k] = (sums[k] / window) | 0;
      sums[k] += src[add + k] - src[drop + k];
    }
  }
}

/** Separable box blur of an interleaved buffer: rows, then columns, both truncated. */
function boxBlurRaw(src, width, height, channels, r) {
  const tmp = new Uint8ClampedArray(src.length);
  const out = new Uint8ClampedArray(src.length);
  if (width === 0 || height === 0) return out;
  boxPass(src, tmp, width, height, channels, r, true);
  boxPass(tmp, out, width, height, channels, r, false);
  return out;
}

export { boxBlurRaw, boxPass, clamp, clamp8, copyOf, like, luma, maskedBlend };
