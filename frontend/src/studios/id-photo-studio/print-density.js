// Print resolution written into encoded pictures. A canvas encodes PNG without a pHYs chunk and JPEG
// with a JFIF density of 1:1 without a unit, so printing software would print the 300 DPI exports at
// its own default size; these rewrite the header fields alone and leave the picture data as it is.

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const readU32 = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;

function writeU32(bytes, at, value) {
  bytes[at] = value >>> 24;
  bytes[at + 1] = (value >>> 16) & 0xff;
  bytes[at + 2] = (value >>> 8) & 0xff;
  bytes[at + 3] = value & 0xff;
}

const chunkType = (bytes, at) => String.fromCharCode(...bytes.subarray(at + 4, at + 8));

/**
 * A PNG with one pHYs chunk giving dpi in both directions (in pixels per metre, rounded), placed
 * after IHDR; an existing pHYs chunk is replaced. Bytes that are not a PNG come back unchanged.
 * @param {Uint8Array} bytes
 * @param {number} dpi
 * @returns {Uint8Array}
 */
function pngWithDensity(bytes, dpi) {
  if (bytes.length < 33 || PNG_SIGNATURE.some((b, i) => bytes[i] !== b) || chunkType(bytes, 8) !== "IHDR") return bytes;
  const perMetre = Math.round(dpi / 0.0254);
  const phys = new Uint8Array(21);
  writeU32(phys, 0, 9);
  phys.set([0x70, 0x48, 0x59, 0x73], 4); // "pHYs"
  writeU32(phys, 8, perMetre);
  writeU32(phys, 12, perMetre);
  phys[16] = 1; // the unit is the metre
  writeU32(phys, 17, crc32(phys.subarray(4, 17)));

  const parts = [bytes.subarray(0, 33), phys];
  let at = 33; // signature and IHDR
  while (at + 12 <= bytes.length) {
    const end = at + 12 + readU32(bytes, at);
    if (end > bytes.length) return bytes;
    if (chunkType(bytes, at) !== "pHYs") parts.push(bytes.subarray(at, end));
    at = end;
  }
  if (at !== bytes.length) return bytes;
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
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
