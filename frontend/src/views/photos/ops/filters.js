// Filters over whole buffers. Each result is blended with the input by the optional selection mask;
// "average" means the integer part of the mean.
import { boxBlurRaw, clamp, clamp8, copyOf, like, luma, maskedBlend } from "./common.js";

/** Box blur of all four channels, radius clamp(round(r), 1, 25). */
function boxBlur(buf, width, height, radius = 3, mask = null) {
  const r = clamp(Math.round(radius), 1, 25);
  return maskedBlend(buf, boxBlurRaw(buf, width, height, 4, r), mask);
}

/** Builds a colour-channel result from each value and its box-blurred value; alpha is kept. */
function withBlur(buf, width, height, radius, fn) {
  const blurred = boxBlurRaw(buf, width, height, 4, clamp(Math.round(radius), 1, 25));
  const out = copyOf(buf);
  for (let i = 0; i < buf.length; i += 4) {
    for (let c = 0; c < 3; c += 1) out[i + c] = clamp8(fn(buf[i + c], blurred[i + c]));
  }
  return out;
}

function unsharpMask(buf, width, height, amount = 1.2, radius = 2, mask = null) {
  return maskedBlend(buf, withBlur(buf, width, height, radius, (v, b) => Math.round(v + amount * (v - b))), mask);
}

function highPass(buf, width, height, radius = 4, mask = null) {
  return maskedBlend(buf, withBlur(buf, width, height, radius, (v, b) => Math.round(128 + (v - b))), mask);
}

function bloom(buf, width, height, strength = 0.65, mask = null) {
  const s = strength;
  return maskedBlend(buf, withBlur(buf, width, height, 6, (v, b) => {
    const screen = 1 - (1 - b / 255) * (1 - v / 255);
    return Math.round(v * (1 - s) + 255 * screen * s);
  }), mask);
}

/** Square kernel centred on each pixel, edges repeated; colour channels sum / divisor + bias, rounded. */
function convolve(buf, width, height, kernel, divisor = 1, bias = 0, mask = null) {
  const side = Math.round(Math.sqrt(kernel.length));
  const half = side >> 1;
  const out = copyOf(buf);
  const div = divisor || 1;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      let r = 0, g = 0, b = 0;
      for (let ky = 0; ky < side; ky += 1) {
        const sy = clamp(y + ky - half, 0, height - 1);
        for (let kx = 0; kx < side; kx += 1) {
          const k = kernel[ky * side + kx];
          if (!k) continue;
          const i = (sy * width + clamp(x + kx - half, 0, width - 1)) * 4;
          r += buf[i] * k; g += buf[i + 1] * k; b += buf[i + 2] * k;
        }
      }
      const o = (y * width + x) * 4;
      out[o] = clamp8(Math.round(r / div + bias));
      out[o + 1] = clamp8(Math.round(g / div + bias));
      out[o + 2] = clamp8(Math.round(b / div + bias));
    }
  }
  return maskedBlend(buf, out, mask);
}

const EMBOSS_KERNEL = Object.freeze([-2, -1, 0, -1, 1, 1, 0, 1, 2]);

function emboss(buf, width, height, mask = null) {
  return convolve(buf, width, height, EMBOSS_KERNEL, 1, 128, mask);
}

function sobel(buf, width, height, mask = null) {
  const L = new Float64Array(width * height);
  for (let p = 0; p < L.length; p += 1) L[p] = luma(buf[p * 4], buf[p * 4 + 1], buf[p * 4 + 2]);
  const out = copyOf(buf);
  const at = (x, y) => L[clamp(y, 0, height - 1) * width + clamp(x, 0, width - 1)];
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const tl = at(x - 1, y - 1), t = at(x, y - 1), tr = at(x + 1, y - 1);
      const l = at(x - 1, y), r = at(x + 1, y);
      const bl = at(x - 1, y + 1), b = at(x, y + 1), br = at(x + 1, y + 1);
      const gx = -tl + tr - 2 * l + 2 * r - bl + br;
      const gy = -tl - 2 * t - tr + bl + 2 * b + br;
      const grey = clamp8(Math.round(Math.sqrt(gx * gx + gy * gy)));
      const o = (y * width + x) * 4;
      out[o] = out[o + 1] = out[o + 2] = grey;
    }
  }
  return maskedBlend(buf, out, mask);
}

/** Blocks from the top-left corner (the last ones may be smaller), each its average colour. */
function pixelate(buf, width, height, size = 10, mask = null) {
  const n = clamp(Math.round(size), 2, 80);
  const out = like(buf);
  const sum = [0, 0, 0, 0];
  for (let by = 0; by < height; by += n) {
    for (let bx = 0; bx < width; bx += n) {
      const ye = Math.min(height, by + n), xe = Math.min(width, bx + n);
      sum.fill(0);
      for (let y = by; y < ye; y += 1) for (let x = bx; x < xe; x += 1) {
        const i = (y * width + x) * 4;
        sum[0] += buf[i]; sum[1] += buf[i + 1]; sum[2] += buf[i + 2]; sum[3] += buf[i + 3];
      }
      const count = (ye - by) * (xe - bx);
      for (let y = by; y < ye; y += 1) for (let x = bx; x < xe; x += 1) {
        const i = (y * width + x) * 4;
        for (let c = 0; c < 4; c += 1) out[i + c] = Math.trunc(sum[c] / count);
      }
    }
  }
  return maskedBlend(buf, out, mask);
}

/** Random offsets in (−amount, amount); `random` is injectable so tests can fix the draw. */
function noise(buf, amount = 24, monochrome = true, mask = null, random = Math.random) {
  const out = copyOf(buf);
  for (let i = 0; i < buf.length; i += 4) {
    if (buf[i + 3] === 0) continue;
    if (monochrome) {
      const o = (random() * 2 - 1) * amount;
      for (let c = 0; c < 3; c += 1) out[i + c] = clamp8(buf[i + c] + o);
    } else {
      for (let c = 0; c < 3; c += 1) out[i + c] = clamp8(buf[i + c] + (random() * 2 - 1) * amount);
    }
  }
  return maskedBlend(buf, out, mask);
}

/** Averages all four channels of the samples that `sample(x, y, k)` names (already clamped). */
function averageOfSamples(buf, width, height, n, sample) {
  const out = like(buf);
  const sum = [0, 0, 0, 0];
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      sum.fill(0);
      for (let k = 0; k < n; k += 1) {
        const i = sample(x, y, k) * 4;
        sum[0] += buf[i]; sum[1] += buf[i + 1]; sum[2] += buf[i + 2]; sum[3] += buf[i + 3];
      }
      const o = (y * width + x) * 4;
      for (let c = 0; c < 4; c += 1) out[o + c] = Math.trunc(sum[c] / n);
    }
  }
  return out;
}

function motionBlur(buf, width, height, length = 12, angle = 0, mask = null) {
  const n = clamp(Math.round(length), 3, 25);
  const rad = (angle * Math.PI) / 180;
  const dx = Math.cos(rad), dy = Math.sin(rad);
  const out = averageOfSamples(buf, width, height, n, (x, y, k) => {
    const o = k - (n - 1) / 2;
    const sx = clamp(Math.round(x + o * dx), 0, width - 1);
    const sy = clamp(Math.round(y + o * dy), 0, height - 1);
    return sy * width + sx;
  });
  return maskedBlend(buf, out, mask);
}

function radialBlur(buf, width, height, samples = 12, mask = null) {
  const n = clamp(Math.round(samples), 4, 18);
  const cx = width / 2, cy = height / 2;
  const out = averageOfSamples(buf, width, height, n, (x, y, k) => {
    const b = k / n;
    const f = 1 - 0.14 * b - 0.015 * b;
    const sx = clamp(Math.round(cx + (x - cx) * f), 0, width - 1);
    const sy = clamp(Math.round(cy + (y - cy) * f), 0, height - 1);
    return sy * width + sx;
  });
  return maskedBlend(buf, out, mask);
}

/** Red from o columns to the left, blue from o columns to the right, clamped to the row. */
function channelShift(buf, width, height, amount = 6, mask = null) {
  const o = clamp(Math.round(amount), 1, 30);
  const out = copyOf(buf);
  for (let y = 0; y < height; y += 1) {
    const row = y * width;
    for (let x = 0; x < width; x += 1) {
      const i = (row + x) * 4;
      out[i] = buf[(row + Math.max(0, x - o)) * 4];
      out[i + 2] = buf[(row + Math.min(width - 1, x + o)) * 4 + 2];
    }
  }
  return maskedBlend(buf, out, mask);
}

function oilPaint(buf, width, height, radius = 3, mask = null) {
  const r = clamp(Math.round(radius), 1, 6);
  const out = copyOf(buf);
  const bins = new Int32Array(16);
  const sums = new Float64Array(48);
  const bin = new Uint8Array(width * height);
  for (let p = 0; p < bin.length; p += 1) {
    const i = p * 4;
    bin[p] = Math.floor(((buf[i] + buf[i + 1] + buf[i + 2]) / 3 / 255) * 15);
  }
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      bins.fill(0);
      sums.fill(0);
      for (let dy = -r; dy <= r; dy += 1) {
        const sy = clamp(y + dy, 0, height - 1);
        for (let dx = -r; dx <= r; dx += 1) {
          const p = sy * width + clamp(x + dx, 0, width - 1);
          const k = bin[p];
          bins[k] += 1;
          sums[k * 3] += buf[p * 4]; sums[k * 3 + 1] += buf[p * 4 + 1]; sums[k * 3 + 2] += buf[p * 4 + 2];
        }
      }
      let best = 0;
      for (let k = 1; k < 16; k += 1) if (bins[k] > bins[best]) best = k;
      const o = (y * width + x) * 4;
      for (let c = 0; c < 3; c += 1) out[o + c] = Math.trunc(sums[best * 3 + c] / bins[best]);
    }
  }
  return maskedBlend(buf, out, mask);
}

function halftone(buf, width, height, cell = 8, mask = null) {
  const c = clamp(Math.round(cell), 4, 28);
  const out = like(buf);
  for (let i = 0; i < buf.length; i += 4) {
    out[i] = out[i + 1] = out[i + 2] = 245;
    out[i + 3] = buf[i + 3];
  }
  const start = Math.floor(c / 2);
  for (let cy = start; cy < height; cy += c) {
    for (let cx = start; cx < width; cx += c) {
      const s = (cy * width + cx) * 4;
      const radius = (1 - luma(buf[s], buf[s + 1], buf[s + 2]) / 255) * 0.56 * c;
      const colour = [Math.round(buf[s] * 0.35), Math.round(buf[s + 1] * 0.35), Math.round(buf[s + 2] * 0.35)];
      for (let y = Math.max(0, cy - c); y <= Math.min(height - 1, cy + c); y += 1) {
        for (let x = Math.max(0, cx - c); x <= Math.min(width - 1, cx + c); x += 1) {
          const dx = x - cx, dy = y - cy;
          if (dx * dx + dy * dy > radius * radius) continue;
          const o = (y * width + x) * 4;
          out[o] = colour[0]; out[o + 1] = colour[1]; out[o + 2] = colour[2];
        }
      }
    }
  }
  return maskedBlend(buf, out, mask);
}

export {
  bloom, boxBlur, channelShift, convolve, emboss, EMBOSS_KERNEL, halftone, highPass, motionBlur, noise, oilPaint,
  pixelate, radialBlur, sobel, unsharpMask,
};
