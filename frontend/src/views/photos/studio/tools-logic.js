// The buffer-level rules of the studio's tools that do not need a canvas: the paint bucket, dodge
// and burn, deleting the selection, the drag thresholds and colour texts.
import { clamp8, copyOf, maskedBlend } from "../ops/common.js";
import { flood } from "../ops/masks.js";

/** "#rrggbb" → [r, g, b]; anything unreadable is black. */
function hexToRgb(hex) {
  const match = /^#?([0-9a-f]{6})$/i.exec(String(hex).trim());
  if (!match) return [0, 0, 0];
  const n = parseInt(match[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

function rgbToHex(r, g, b) {
  return `#${[r, g, b].map((v) => clamp8(v).toString(16).padStart(2, "0")).join("")}`;
}

/**
 * Paint bucket: a four-neighbour flood from the clicked pixel over pixels whose every channel is
 * within tolerance + 8 of the seed's; they take the colour at alpha round(opacity / 100 × 255).
 * Returns null when the seed already has exactly that colour and alpha (nothing to do) or lies
 * outside.
 */
function bucketFill(buf, width, height, x, y, tolerance, rgb, opacityPct, selection = null) {
  const sx = Math.floor(x), sy = Math.floor(y);
  if (!(sx >= 0 && sy >= 0 && sx < width && sy < height)) return null;
  const alpha = Math.round((opacityPct / 100) * 255);
  const s = (sy * width + sx) * 4;
  const seed = [buf[s], buf[s + 1], buf[s + 2], buf[s + 3]];
  if (seed[0] === rgb[0] && seed[1] === rgb[1] && seed[2] === rgb[2] && seed[3] === alpha) return null;
  const limit = tolerance + 8;
  const region = flood(width, height, sx, sy, (p) => {
    const i = p * 4;
    return Math.abs(buf[i] - seed[0]) <= limit && Math.abs(buf[i + 1] - seed[1]) <= limit
      && Math.abs(buf[i + 2] - seed[2]) <= limit && Math.abs(buf[i + 3] - seed[3]) <= limit;
  });
  const out = copyOf(buf);
  for (let p = 0; p < region.data.length; p += 1) {
    if (!region.data[p]) continue;
    out.set([rgb[0], rgb[1], rgb[2], alpha], p * 4);
  }
  return maskedBlend(buf, out, selection);
}

/**
 * Dodge (direction +1) or burn (−1) around a point: round(opacity / 100 × 18 × (1 − d / radius))
 * added to or taken from R, G and B within radius max(6, round(size / 2)); pixels outside the
 * selection are left alone.
 */
function dodgeBurn(buf, width, height, px, py, size, opacityPct, direction, selection = null) {
  const radius = Math.max(6, Math.round(size / 2));
  const out = copyOf(buf);
  for (let y = Math.max(0, Math.floor(py - radius)); y <= Math.min(height - 1, Math.ceil(py + radius)); y += 1) {
    for (let x = Math.max(0, Math.floor(px - radius)); x <= Math.min(width - 1, Math.ceil(px + radius)); x += 1) {
      const d = Math.hypot(x - px, y - py);
      if (d > radius) continue;
      const p = y * width + x;
      if (selection && !(selection.data[p] > 0)) continue;
      const amount = direction * Math.round((opacityPct / 100) * 18 * (1 - d / radius));
      const i = p * 4;
      for (let c = 0; c < 3; c += 1) out[i + c] = clamp8(buf[i + c] + amount);
    }
  }
  return out;
}

/** "Supprimer": each pixel's alpha × (1 − mask / 255), rounded. */
function deleteSelection(buf, selection) {
  const out = copyOf(buf);
  const n = Math.min(out.length >> 2, selection.data.length);
  for (let p = 0; p < n; p += 1) {
    const m = selection.data[p];
    if (m) out[p * 4 + 3] = Math.round(buf[p * 4 + 3] * (1 - m / 255));
  }
  return out;
}

/** A gradient is drawn only for a drag longer than 4 px. */
function gradientDrawn(from, to) {
  return Math.hypot(to.x - from.x, to.y - from.y) > 4;
}

/** A rectangle or ellipse drag of 3 px or less in either direction clears the selection instead. */
function selectionDragTooSmall(from, to) {
  return Math.abs(to.x - from.x) <= 3 || Math.abs(to.y - from.y) <= 3;
}

export { bucketFill, deleteSelection, dodgeBurn, gradientDrawn, hexToRgb, rgbToHex, selectionDragTooSmall };
