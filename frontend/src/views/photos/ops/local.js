// Operations at a point of a layer (layer coordinates): spot healing, the liquify push and the sponge.
import { clamp, clamp8, copyOf, luma, maskedBlend } from "./common.js";

/**
 * Spot healing: the pixels within c of the point move towards a mix of the ring's average and the
 * pixel mirrored c + 1 away, more so near the centre.
 */
function spotHeal(buf, width, height, px, py, radius, mask = null) {
  const c = clamp(Math.round(radius), 4, 90);
  const outer = c + Math.max(4, Math.round(0.45 * c));
  const x0 = Math.round(px), y0 = Math.round(py);
  const ring = [0, 0, 0];
  let count = 0;
  for (let y = Math.max(0, y0 - outer); y <= Math.min(height - 1, y0 + outer); y += 1) {
    for (let x = Math.max(0, x0 - outer); x <= Math.min(width - 1, x0 + outer); x += 1) {
      const d = Math.hypot(x - x0, y - y0);
      if (d < c + 1 || d > outer) continue;
      const i = (y * width + x) * 4;
      if (buf[i + 3] === 0) continue;
      ring[0] += buf[i]; ring[1] += buf[i + 1]; ring[2] += buf[i + 2];
      count += 1;
    }
  }
  const out = copyOf(buf);
  if (count === 0) return out;
  for (let k = 0; k < 3; k += 1) ring[k] /= count;
  for (let y = Math.max(0, y0 - c); y <= Math.min(height - 1, y0 + c); y += 1) {
    for (let x = Math.max(0, x0 - c); x <= Math.min(width - 1, x0 + c); x += 1) {
      const d = Math.hypot(x - x0, y - y0);
      if (d > c) continue;
      const w = 1 - Math.pow(d / c, 1.8);
      const sx = clamp(x0 + (x - x0 < 0 ? -(c + 1) : c + 1), 0, width - 1);
      const sy = clamp(y0 + (y - y0 < 0 ? -(c + 1) : c + 1), 0, height - 1);
      const s = (sy * width + sx) * 4;
      const i = (y * width + x) * 4;
      for (let k = 0; k < 3; k += 1) {
        const target = 0.55 * ring[k] + 0.45 * buf[s + k];
        out[i + k] = clamp8(Math.round(buf[i + k] * (1 - w) + target * w));
      }
    }
  }
  return maskedBlend(buf, out, mask);
}

/** Liquify push from the previous to the current pointer position; strength 0.75, no selection blend. */
function liquifyPush(buf, width, height, from, to, size) {
  const r = Math.max(8, Math.round(size));
  const dx = (to.x - from.x) * 0.75;
  const dy = (to.y - from.y) * 0.75;
  const out = copyOf(buf);
  const cx = to.x, cy = to.y;
  for (let y = Math.max(0, Math.floor(cy - r)); y <= Math.min(height - 1, Math.ceil(cy + r)); y += 1) {
    for (let x = Math.max(0, Math.floor(cx - r)); x <= Math.min(width - 1, Math.ceil(cx + r)); x += 1) {
      const d = Math.hypot(x - cx, y - cy);
      if (d > r) continue;
      const f = (1 - d / r) ** 2;
      const sx = clamp(Math.round(x - dx * f), 0, width - 1);
      const sy = clamp(Math.round(y - dy * f), 0, height - 1);
      const s = (sy * width + sx) * 4;
      const i = (y * width + x) * 4;
      out[i] = buf[s]; out[i + 1] = buf[s + 1]; out[i + 2] = buf[s + 2]; out[i + 3] = buf[s + 3];
    }
  }
  return out;
}

/** Sponge: saturates (or desaturates) around the point, strongest at the centre. */
function sponge(buf, width, height, px, py, radius, saturate = true, mask = null) {
  const r = Math.max(5, Math.round(radius));
  const out = copyOf(buf);
  for (let y = Math.max(0, Math.floor(py - r)); y <= Math.min(height - 1, Math.ceil(py + r)); y += 1) {
    for (let x = Math.max(0, Math.floor(px - r)); x <= Math.min(width - 1, Math.ceil(px + r)); x += 1) {
      const d = Math.hypot(x - px, y - py);
      if (d > r) continue;
      const a = 0.45 * (1 - d / r);
      const f = saturate ? 1 + a : 1 - a;
      const i = (y * width + x) * 4;
      const l = luma(buf[i], buf[i + 1], buf[i + 2]);
      for (let k = 0; k < 3; k += 1) out[i + k] = clamp8(Math.round(l + (buf[i + k] - l) * f));
    }
  }
  return maskedBlend(buf, out, mask);
}

/**
 * Background removal: a flood from every border pixel clears the pixels close to the corners' mean
 * colour, fades the ring just beyond the tolerance and stops there.
 */
function removeBackground(buf, width, height, tolerance = 38) {
  const out = copyOf(buf);
  if (width === 0 || height === 0) return out;
  const corners = [0, width - 1, (height - 1) * width, (height - 1) * width + width - 1];
  const ref = [0, 1, 2].map((c) => corners.reduce((sum, p) => sum + buf[p * 4 + c], 0) / 4);
  const t = 3.1 * tolerance;
  const seen = new Uint8Array(width * height);
  const stack = new Int32Array(width * height);
  let top = 0;
  const push = (p) => {
    if (seen[p]) return;
    seen[p] = 1;
    stack[top++] = p;
  };
  for (let x = 0; x < width; x += 1) {
    push(x);
    push((height - 1) * width + x);
  }
  for (let y = 0; y < height; y += 1) {
    push(y * width);
    push(y * width + width - 1);
  }
  while (top > 0) {
    const p = stack[--top];
    const i = p * 4;
    const d = Math.abs(buf[i] - ref[0]) + Math.abs(buf[i + 1] - ref[1]) + Math.abs(buf[i + 2] - ref[2]);
    if (d <= t) {
      out[i + 3] = 0;
      const x = p % width;
      if (x > 0) push(p - 1);
      if (x < width - 1) push(p + 1);
      if (p >= width) push(p - width);
      if (p + width < width * height) push(p + width);
    } else if (d <= 1.25 * t) {
      out[i + 3] = clamp8(Math.round((buf[i + 3] * (d - t)) / (0.25 * t)));
    }
  }
  return out;
}

export { liquifyPush, removeBackground, sponge, spotHeal };
