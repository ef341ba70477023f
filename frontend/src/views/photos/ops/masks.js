// Selection masks: one byte per pixel of the document, 0 outside, 255 inside, values between only
// after feathering.
import { boxPass, clamp } from "./common.js";

/** @typedef {{width: number, height: number, data: Uint8Array}} SelectionMask */

/** @returns {SelectionMask} */
function emptyMask(width, height) {
  return { width, height, data: new Uint8Array(Math.max(0, width * height)) };
}

/** The pixel box of a dragged rectangle, whichever way it was dragged, before clipping. */
function dragBox(x, y, w, h) {
  return {
    x0: Math.floor(Math.min(x, x + w)), x1: Math.ceil(Math.max(x, x + w)),
    y0: Math.floor(Math.min(y, y + h)), y1: Math.ceil(Math.max(y, y + h)),
  };
}

function rectMask(width, height, x, y, w, h) {
  const mask = emptyMask(width, height);
  const box = dragBox(x, y, w, h);
  const x0 = Math.max(0, box.x0);
  const x1 = Math.min(width, box.x1);
  for (let row = Math.max(0, box.y0); row < Math.min(height, box.y1); row += 1) {
    if (x1 > x0) mask.data.fill(255, row * width + x0, row * width + x1);
  }
  return mask;
}

function ellipseMask(width, height, x, y, w, h) {
  const mask = emptyMask(width, height);
  const box = dragBox(x, y, w, h);
  const cx = (box.x0 + box.x1) / 2;
  const cy = (box.y0 + box.y1) / 2;
  const rx = Math.max(1, (box.x1 - box.x0) / 2);
  const ry = Math.max(1, (box.y1 - box.y0) / 2);
  for (let row = Math.max(0, box.y0); row < Math.min(height, box.y1); row += 1) {
    const dy = (row + 0.5 - cy) / ry;
    for (let col = Math.max(0, box.x0); col < Math.min(width, box.x1); col += 1) {
      const dx = (col + 0.5 - cx) / rx;
      if (dx * dx + dy * dy <= 1) mask.data[row * width + col] = 255;
    }
  }
  return mask;
}

/** Even-odd fill of a closed polygon sampled at the middle of each row. @param {{x:number,y:number}[]} points */
function polygonMask(width, height, points) {
  const mask = emptyMask(width, height);
  if (!Array.isArray(points) || points.length < 3) return mask;
  let minY = Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    minY = Math.min(minY, p.y);
    maxY = Math.max(maxY, p.y);
  }
  const first = Math.max(0, Math.floor(minY));
  const last = Math.min(height - 1, Math.ceil(maxY));
  const crossings = [];
  for (let row = first; row <= last; row += 1) {
    const yy = row + 0.5;
    crossings.length = 0;
    for (let i = 0; i < points.length; i += 1) {
      const a = points[i];
      const b = points[(i + 1) % points.length];
      if ((a.y <= yy && b.y > yy) || (b.y <= yy && a.y > yy)) {
        crossings.push(a.x + ((yy - a.y) * (b.x - a.x)) / (b.y - a.y));
      }
    }
    crossings.sort((p, q) => p - q);
    for (let k = 0; k + 1 < crossings.length; k += 2) {
      const from = Math.max(0, Math.floor(crossings[k]));
      const to = Math.min(width, Math.ceil(crossings[k + 1]));
      if (to > from) mask.data.fill(255, row * width + from, row * width + to);
    }
  }
  return mask;
}

/** Four-neighbour flood from the seed; `joins(p)` decides each visited pixel index. */
function flood(width, height, sx, sy, joins) {
  const mask = emptyMask(width, height);
  if (!(sx >= 0 && sy >= 0 && sx < width && sy < height)) return mask;
  const seen = mask.data;
  const stack = new Int32Array(width * height);
  let top = 0;
  const seed = sy * width + sx;
  seen[seed] = 255;
  stack[top++] = seed;
  while (top > 0) {
    const p = stack[--top];
    const x = p % width;
    const neighbours = [x > 0 ? p - 1 : -1, x < width - 1 ? p + 1 : -1, p - width, p + width];
    for (const q of neighbours) {
      if (q < 0 || q >= seen.length || seen[q]) continue;
      if (!joins(q)) continue;
      seen[q] = 255;
      stack[top++] = q;
    }
  }
  return mask;
}

/** Magic wand: the connected pixels whose RGBA distance to the seed is at most 3 × tolerance. */
function magicWand(buf, width, height, x, y, tolerance) {
  const sx = Math.floor(x);
  const sy = Math.floor(y);
  if (!(sx >= 0 && sy >= 0 && sx < width && sy < height)) return emptyMask(width, height);
  const s = (sy * width + sx) * 4;
  const r = buf[s], g = buf[s + 1], b = buf[s + 2], a = buf[s + 3];
  const limit = 3 * tolerance;
  return flood(width, height, sx, sy, (p) => {
    const i = p * 4;
    return Math.abs(buf[i] - r) + Math.abs(buf[i + 1] - g) + Math.abs(buf[i + 2] - b) + Math.abs(buf[i + 3] - a) <= limit;
  });
}

/** Every non-transparent pixel whose RGB distance to the colour is at most 3 × tolerance. */
function colorSelect(buf, width, height, r, g, b, tolerance) {
  const mask = emptyMask(width, height);
  const limit = 3 * tolerance;
  for (let p = 0; p < width * height; p += 1) {
    const i = p * 4;
    if (buf[i + 3] > 0 && Math.abs(buf[i] - r) + Math.abs(buf[i + 1] - g) + Math.abs(buf[i + 2] - b) <= limit) mask.data[p] = 255;
  }
  return mask;
}

function invertMask(mask) {
  const out = emptyMask(mask.width, mask.height);
  for (let p = 0; p < out.data.length; p += 1) out.data[p] = 255 - (mask.data[p] ?? 0);
  return out;
}

/** Separable box average, radius 1–40, rows first, integer results. */
function featherMask(mask, radius) {
  const r = clamp(Math.round(Number(radius) || 0), 1, 40);
  const out = emptyMask(mask.width, mask.height);
  if (out.data.length === 0) return out;
  const tmp = new Uint8Array(out.data.length);
  boxPass(mask.data, tmp, mask.width, mask.height, 1, r, true);
  boxPass(tmp, out.data, mask.width, mask.height, 1, r, false);
  return out;
}

/** n = clamp(|round(radius)|, 1, 20) rounds of the four-neighbour maximum. */
function growMask(mask, radius) {
  const n = clamp(Math.abs(Math.round(Number(radius) || 0)), 1, 20);
  const { width, height } = mask;
  let current = new Uint8Array(mask.data);
  for (let k = 0; k < n; k += 1) {
    const next = new Uint8Array(current);
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        const p = y * width + x;
        let v = current[p];
        if (x > 0 && current[p - 1] > v) v = current[p - 1];
        if (x < width - 1 && current[p + 1] > v) v = current[p + 1];
        if (y > 0 && current[p - width] > v) v = current[p - width];
        if (y < height - 1 && current[p + width] > v) v = current[p + width];
        next[p] = v;
      }
    }
    current = next;
  }
  return { width, height, data: current };
}

/** The smallest rectangle holding every non-zero value, or null for an empty mask. */
function maskBounds(mask) {
  let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let y = 0; y < mask.height; y += 1) {
    for (let x = 0; x < mask.width; x += 1) {
      if (!mask.data[y * mask.width + x]) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  return x1 < 0 ? null : { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
}

export { colorSelect, ellipseMask, emptyMask, featherMask, flood, growMask, invertMask, magicWand, maskBounds, polygonMask, rectMask };
