// The pixel work of an identity photo on a plain RGBA buffer, in one pass: brightness and
// contrast, then the background pulled toward a chosen colour outside the face and the torso.
// None of this touches the page.

/** A channel after brightness and contrast, rounded and kept within 0 to 255. */
function adjusted(c, brightness, contrast) {
  const v = (c - 128) * (100 + contrast) / 100 + 128 + 2.1 * brightness;
  return v <= 0 ? 0 : v >= 255 ? 255 : Math.round(v);
}

/**
 * True for the pixels the background pass never changes: the face oval and the torso (below 0.72 h,
 * less than 0.36 w from the vertical centre line).
 */
function isProtected(x, y, w, h) {
  const ox = (x - 0.5 * w) / (0.30 * w);
  const oy = (y - 0.48 * h) / (0.34 * h);
  if (ox * ox + oy * oy < 0.92) return true;
  return y > 0.72 * h && Math.abs(x - 0.5 * w) < 0.36 * w;
}

/**
 * The wall colour: the mean of four pixels near the top corners and a quarter down the sides,
 * taken after brightness and contrast.
 * @param {Uint8ClampedArray|Uint8Array} data @param {number} w @param {number} h
 * @param {number} [brightness] @param {number} [contrast]
 */
function wallColour(data, w, h, brightness = 0, contrast = 0) {
  const quarter = Math.round(0.25 * h);
  const points = [[4, 4], [w - 5, 4], [4, quarter], [w - 5, quarter]];
  const mean = [0, 0, 0];
  for (const [x, y] of points) {
    const cx = Math.min(Math.max(0, x), w - 1);
    const cy = Math.min(Math.max(0, y), h - 1);
    const at = (cy * w + cx) * 4;
    for (let k = 0; k < 3; k += 1) mean[k] += adjusted(data[at + k], brightness, contrast) / 4;
  }
  return mean;
}

/**
 * Brightness and contrast (each −35…35 or so; 0 leaves the pixels) and, when `target` is given, the
 * background pass: every unprotected pixel whose squared RGB distance d² to the wall colour is
 * below T² = 3 × tolerance² moves toward the target by f = min(1, 1.45 × (1 − d²/T²)). Alpha is kept.
 * Returns false when there was nothing to do (the buffer is then untouched).
 * @param {Uint8ClampedArray|Uint8Array} data RGBA, changed in place
 * @param {number} w @param {number} h
 * @param {{brightness?: number, contrast?: number, target?: number[]|null, tolerance?: number}} options
 */
function processPixels(data, w, h, { brightness = 0, contrast = 0, target = null, tolerance = 38 }) {
  const tone = brightness !== 0 || contrast !== 0;
  if (!tone && !target) return false;
  const wall = target ? wallColour(data, w, h, brightness, contrast) : [0, 0, 0];
  const t2 = 3 * tolerance * tolerance;
  let at = 0;
  for (let y = 0; y < h; y += 1) {
    for (let x = 0; x < w; x += 1, at += 4) {
      let r = data[at];
      let g = data[at + 1];
      let b = data[at + 2];
      if (tone) {
        r = adjusted(r, brightness, contrast);
        g = adjusted(g, brightness, contrast);
        b = adjusted(b, brightness, contrast);
      }
      if (target && t2 > 0) {
        const dr = r - wall[0];
        const dg = g - wall[1];
        const db = b - wall[2];
        const d2 = dr * dr + dg * dg + db * db;
        if (d2 < t2 && !isProtected(x, y, w, h)) {
          const f = Math.min(1, 1.45 * (1 - d2 / t2));
          r = Math.round(r * (1 - f) + target[0] * f);
          g = Math.round(g * (1 - f) + target[1] * f);
          b = Math.round(b * (1 - f) + target[2] * f);
        }
      }
      data[at] = r;
      data[at + 1] = g;
      data[at + 2] = b;
    }
  }
  return true;
}

export { adjusted, isProtected, processPixels, wallColour };
