// WebP and WAV metadata: both are RIFF files (little-endian sizes, odd sizes padded). The walkers
// stop at the first chunk that runs past the end; rewrites recompute the RIFF size.
import { concat } from "./photo-formats.js";
import { emptyMeta, parseTiffDetails } from "./tiff.js";

const latin1 = new TextDecoder("latin1");
const utf8 = new TextDecoder("utf-8");
const encoder = new TextEncoder();
const u32 = (b, o) => b[o] + (b[o + 1] << 8) + (b[o + 2] << 16) + b[o + 3] * 2 ** 24;

function riffChunks(bytes, from = 12, to = bytes.length) {
  const chunks = [];
  let at = from;
  while (at + 8 <= to) {
    const size = u32(bytes, at + 4);
    const dataEnd = at + 8 + size;
    if (dataEnd > to) break;
    const end = Math.min(to, dataEnd + (size % 2));
    chunks.push({ id: latin1.decode(bytes.subarray(at, at + 4)), start: at, data: at + 8, dataEnd, end });
    at = end;
  }
  return chunks;
}

function chunk(id, data) {
  const head = new Uint8Array(8);
  head.set(encoder.encode(id));
  new DataView(head.buffer).setUint32(4, data.length, true);
  return data.length % 2 ? concat([head, data, new Uint8Array(1)]) : concat([head, data]);
}

function riff(form, parts) {
  const body = concat([encoder.encode(form), ...parts]);
  const head = new Uint8Array(8);
  head.set(encoder.encode("RIFF"));
  new DataView(head.buffer).setUint32(4, body.length, true);
  return concat([head, body]);
}

// WebP ---------------------------------------------------------------------------------------

function inspectWebp(bytes) {
  const result = { meta: emptyMeta(), extras: [], orientation: 0 };
  for (const c of riffChunks(bytes)) {
    if (c.id === "EXIF") {
      const data = bytes.subarray(c.data, c.dataEnd);
      const prefixed = latin1.decode(data.subarray(0, 6)) === "Exif\0\0";
      const found = parseTiffDetails(data, prefixed ? 6 : 0);
      Object.assign(result.meta, found.meta);
      result.orientation = found.orientation;
    } else if (c.id === "XMP ") result.extras.push("XMP Adobe");
  }
  return result;
}

/** The canvas size from VP8X, a VP8 key frame or the packed VP8L header; with alpha for VP8L when its header says so. */
function webpCanvas(bytes, chunks) {
  for (const c of chunks) {
    const d = c.data;
    if (c.id === "VP8X" && c.dataEnd - d >= 10) return { w: 1 + (bytes[d + 4] | (bytes[d + 5] << 8) | (bytes[d + 6] << 16)), h: 1 + (bytes[d + 7] | (bytes[d + 8] << 8) | (bytes[d + 9] << 16)), alpha: false };
    if (c.id === "VP8 " && c.dataEnd - d >= 10 && bytes[d + 3] === 0x9d && bytes[d + 4] === 0x01 && bytes[d + 5] === 0x2a) {
      return { w: (bytes[d + 6] | (bytes[d + 7] << 8)) & 0x3fff, h: (bytes[d + 8] | (bytes[d + 9] << 8)) & 0x3fff, alpha: false };
    }
    if (c.id === "VP8L" && c.dataEnd - d >= 5 && bytes[d] === 0x2f) {
      const bits = u32(bytes, d + 1);
      return { w: (bits & 0x3fff) + 1, h: ((bits >>> 14) & 0x3fff) + 1, alpha: ((bits >>> 28) & 1) === 1 };
    }
  }
  return null;
}

function rewriteWebp(bytes, tiff) {
  const chunks = riffChunks(bytes);
  const parts = [];
  const hasVp8x = chunks.some((c) => c.id === "VP8X");
  // A VP8L image with alpha also gets the alpha flag, or readers drop its transparency.
  const lossless = chunks.find((c) => c.id === "VP8L");
  const losslessAlpha = lossless ? webpCanvas(bytes, [lossless])?.alpha === true : false;
  if (!hasVp8x && tiff) {
    const size = webpCanvas(bytes, chunks);
    if (size) {
      const alpha = chunks.some((c) => c.id === "ALPH") || size.alpha;
      const data = new Uint8Array(10);
      data[0] = 0x08 | (alpha ? 0x10 : 0);
      for (const [at, v] of [[4, size.w - 1], [7, size.h - 1]]) data.set([v & 255, (v >> 8) & 255, (v >> 16) & 255], at);
      parts.push(chunk("VP8X", data));
    }
  }
  for (const c of chunks) {
    if (c.id === "EXIF" || c.id === "XMP ") continue;
    if (c.id === "VP8X") {
      const data = Uint8Array.from(bytes.subarray(c.data, c.dataEnd));
      // Some taggers write a VP8X without the alpha flag in front of a VP8L image that has
      // alpha; the flag is set here for the same reason as above, and never cleared.
      data[0] = (data[0] & ~0x0c) | (tiff ? 0x08 : 0) | (losslessAlpha ? 0x10 : 0);
      parts.push(chunk("VP8X", data));
    } else parts.push(bytes.subarray(c.start, c.end));
  }
  if (tiff) parts.push(chunk("EXIF", tiff));
  return riff("WEBP", parts);
}

// WAV ----------------------------------------------------------------------------------------

const WAV_INFO = [["INAM", "title"], ["IART", "artist"], ["IPRD", "album"], ["ICRD", "year"], ["IGNR", "genre"], ["ICMT", "comment"], ["ICOP", "copyright"], ["ISFT", "software"], ["ITRK", "track"]];
const WAV_DROPPED = ["id3 ", "ID3 ", "_PMX"];
const isInfo = (bytes, c) => c.id === "LIST" && c.dataEnd - c.data >= 4 && latin1.decode(bytes.subarray(c.data, c.data + 4)) === "INFO";

function inspectWav(bytes) {
  const result = { meta: emptyMeta(), extras: [], orientation: 0 };
  for (const c of riffChunks(bytes)) {
    if (WAV_DROPPED.includes(c.id)) result.extras.push(c.id.trim());
    if (!isInfo(bytes, c)) continue;
    for (const e of riffChunks(bytes, c.data + 4, c.dataEnd)) {
      const field = WAV_INFO.find(([id]) => id === e.id)?.[1];
      const text = utf8.decode(bytes.subarray(e.data, e.dataEnd)).replace(/\0+$/, "");
      if (field) result.meta[field] = text.trim();
      else result.extras.push(`WAV:${e.id}`);
    }
  }
  return result;
}

function rewriteWav(bytes, meta) {
  const parts = riffChunks(bytes).filter((c) => !isInfo(bytes, c) && !WAV_DROPPED.includes(c.id)).map((c) => {
    const whole = bytes.subarray(c.start, c.end);
    return (c.dataEnd - c.data) % 2 && c.end === c.dataEnd ? concat([whole, new Uint8Array(1)]) : whole;
  });
  // Each INFO entry's size is the text with its NUL, unpadded; the pad byte follows (the RIFF rule).
  const entries = WAV_INFO.filter(([, f]) => String(meta?.[f] ?? "").trim()).map(([id, f]) => chunk(id, concat([encoder.encode(String(meta[f]).trim()), new Uint8Array(1)])));
  if (entries.length) parts.push(chunk("LIST", concat([encoder.encode("INFO"), ...entries])));
  return riff("WAVE", parts);
}

export { inspectWav, inspectWebp, rewriteWav, rewriteWebp, riffChunks };
