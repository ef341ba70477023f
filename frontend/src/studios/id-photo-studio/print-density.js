// Print resolution written into encoded pictures. A canvas encodes PNG without a pHYs chunk and JPEG
// with a JFIF density of 1:1 without a unit, so printing software would print the 300 DPI exports at
// its own default size; these rewrite the header fields alone and leave the picture data as it is.

import { concat, pngChunk, pngChunks } from "../exif-studio/photo-formats.js";

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/**
 * A PNG with one pHYs chunk giving dpi in both directions (in pixels per metre, rounded), placed
 * after IHDR; an existing pHYs chunk is replaced. Bytes that are not a PNG come back unchanged.
 * @param {Uint8Array} bytes
 * @param {number} dpi
 * @returns {Uint8Array}
 */
function pngWithDensity(bytes, dpi) {
  const chunks = PNG_SIGNATURE.every((b, i) => bytes[i] === b) ? pngChunks(bytes) : [];
  if (chunks[0]?.type !== "IHDR") return bytes;
  const perMetre = Math.round(dpi / 0.0254);
  const density = new Uint8Array(9);
  const view = new DataView(density.buffer);
  view.setUint32(0, perMetre);
  view.setUint32(4, perMetre);
  density[8] = 1; // the unit is the metre
  const parts = [bytes.subarray(0, 8)];
  for (const chunk of chunks) {
    if (chunk.type === "pHYs") continue;
    parts.push(bytes.subarray(chunk.start, chunk.end));
    if (chunk.type === "IHDR") parts.push(pngChunk("pHYs", density));
  }
  return concat(parts);
}

/**
 * A JPEG whose JFIF header gives dpi in both directions in dots per inch; a JFIF header is added
 * after the start marker when the picture has none. Bytes that are not a JPEG come back unchanged.
 * @param {Uint8Array} bytes
 * @param {number} dpi
 * @returns {Uint8Array}
 */
function jpegWithDensity(bytes, dpi) {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return bytes;
  const isJfif =
    bytes.length >= 20 && bytes[2] === 0xff && bytes[3] === 0xe0 && String.fromCharCode(...bytes.subarray(6, 11)) === "JFIF\0";
  const out = isJfif ? bytes.slice() : new Uint8Array(bytes.length + 18);
  if (!isJfif) {
    out.set([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01], 0);
    out.set([0x00, 0x00], 18); // no thumbnail
    out.set(bytes.subarray(2), 20);
  }
  out[13] = 1; // dots per inch
  out[14] = dpi >> 8;
  out[15] = dpi & 0xff;
  out[16] = dpi >> 8;
  out[17] = dpi & 0xff;
  return out;
}

/**
 * The blob with its print resolution written in, for PNG and JPEG blobs; others are returned as they are.
 * @param {Blob} blob
 * @param {number} dpi
 * @returns {Promise<Blob>}
 */
async function withPrintDensity(blob, dpi) {
  const write = blob.type === "image/png" ? pngWithDensity : blob.type === "image/jpeg" ? jpegWithDensity : null;
  if (!write) return blob;
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return new Blob([write(bytes, dpi)], { type: blob.type });
}

export { jpegWithDensity, pngWithDensity, withPrintDensity };
