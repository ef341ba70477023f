// JPEG and PNG metadata: bounded walkers that read the EXIF, text and other metadata blocks, and
// rewrites that drop them and, in edit mode, insert new ones. Image data is copied untouched.
import { buildTiffExif, emptyMeta, parseTiffDetails } from "./tiff.js";

const latin1 = new TextDecoder("latin1");
const utf8 = new TextDecoder("utf-8");
const encoder = new TextEncoder();
const ascii = (bytes, at, n) => (at + n <= bytes.length ? latin1.decode(bytes.subarray(at, at + n)) : "");

function concat(parts) {
  const out = new Uint8Array(parts.reduce((s, p) => s + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// JPEG ---------------------------------------------------------------------------------------

/** The marker segments after FF D8 up to SOS or EOI; `rest` is where copying as-is starts. */
function jpegSegments(bytes) {
  const segments = [];
  let at = 2;
  while (at + 1 < bytes.length) {
    if (bytes[at] !== 0xff) break;
    let marker = bytes[at + 1];
    let head = at;
    while (marker === 0xff && head + 2 < bytes.length) {
      head += 1;
      marker = bytes[head + 1];
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      segments.push({ marker, start: at, end: head + 2 });
      at = head + 2;
      continue;
    }
    if (marker === 0xda || marker === 0xd9 || head + 4 > bytes.length) break;
    const length = (bytes[head + 2] << 8) | bytes[head + 3];
    const end = head + 2 + length;
    if (length < 2 || end > bytes.length) break;
    segments.push({ marker, start: at, data: head + 4, end });
    at = end;
  }
  return { segments, rest: at };
}

function inspectJpeg(bytes) {
  const result = { meta: emptyMeta(), extras: [], orientation: 0 };
  for (const s of jpegSegments(bytes).segments) {
    const body = s.data ?? s.end;
    if (s.marker === 0xe1 && ascii(bytes, body, 6) === "Exif\0\0") {
      const found = parseTiffDetails(bytes.subarray(0, s.end), body + 6);
      for (const [k, v] of Object.entries(found.meta)) if (v && !result.meta[k]) result.meta[k] = v;
      result.orientation ||= found.orientation;
    } else if (s.marker === 0xe1 && ascii(bytes, body, s.end - body).includes("ns.adobe.com/xap")) result.extras.push("XMP Adobe");
    else if (s.marker === 0xed) result.extras.push("IPTC Photoshop");
    else if (s.marker === 0xfe && !result.meta.comment) result.meta.comment = utf8.decode(bytes.subarray(body, s.end)).replace(/[\0\s]+$/, "");
  }
  return result;
}

/** Segments that describe colours rather than people: an ICC profile and the Adobe colour transform. */
function keepsColour(bytes, s) {
  const body = s.data ?? s.end;
  return (s.marker === 0xe2 && ascii(bytes, body, 12) === "ICC_PROFILE\0") || (s.marker === 0xee && ascii(bytes, body, 5) === "Adobe");
}

/** FF D8, the first APP0, the new APP1 (when a TIFF block is given), every other non-metadata segment, then the rest. */
function rewriteJpeg(bytes, tiff) {
  const { segments, rest } = jpegSegments(bytes);
  const parts = [bytes.subarray(0, 2)];
  const app0 = segments.find((s) => s.marker === 0xe0);
  if (app0) parts.push(bytes.subarray(app0.start, app0.end));
  if (tiff) {
    const length = tiff.length + 8;
    parts.push(Uint8Array.of(0xff, 0xe1, length >> 8, length & 255), encoder.encode("Exif"), Uint8Array.of(0, 0), tiff);
  }
  for (const s of segments) {
    if (s === app0) continue;
    const metadata = (s.marker >= 0xe1 && s.marker <= 0xef) || s.marker === 0xfe;
    if (!metadata || keepsColour(bytes, s)) parts.push(bytes.subarray(s.start, s.end));
  }
  parts.push(bytes.subarray(rest));
  return concat(parts);
}

// PNG ----------------------------------------------------------------------------------------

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
  for (let i = 0; i < bytes.length; i += 1) c = CRC_TABLE[(c ^ bytes[i]) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunks(bytes) {
  const chunks = [];
  let at = 8;
  while (at + 12 <= bytes.length) {
    const length = ((bytes[at] << 24) >>> 0) + ((bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]);
    const end = at + 12 + length;
    if (end > bytes.length) break;
    const type = ascii(bytes, at + 4, 4);
    chunks.push({ type, start: at, data: at + 8, dataEnd: at + 8 + length, end });
    at = end;
    if (type === "IEND") break;
  }
  return chunks;
}

const PNG_TEXT_KEYS = { title: "title", description: "title", author: "artist", artist: "artist", copyright: "copyright", software: "software", comment: "comment", "creation time": "date" };

function inspectPng(bytes) {
  const result = { meta: emptyMeta(), extras: [], orientation: 0 };
  for (const c of pngChunks(bytes)) {
    const data = bytes.subarray(c.data, c.dataEnd);
    if (c.type === "eXIf") {
      const found = parseTiffDetails(data, 0);
      for (const [k, v] of Object.entries(found.meta)) if (v && !result.meta[k]) result.meta[k] = v;
      result.orientation ||= found.orientation;
    } else if (c.type === "tEXt" || c.type === "iTXt") {
      const nul = data.indexOf(0);
      if (nul < 0) continue;
      const key = latin1.decode(data.subarray(0, nul));
      let value = null;
      if (c.type === "tEXt") value = latin1.decode(data.subarray(nul + 1));
      else if (data[nul + 1] === 0) {
        const lang = data.indexOf(0, nul + 3);
        const translated = lang < 0 ? -1 : data.indexOf(0, lang + 1);
        if (translated >= 0) value = utf8.decode(data.subarray(translated + 1));
      }
      if (value === null) continue;
      const field = PNG_TEXT_KEYS[key.toLowerCase()];
      if (field) {
        if (!result.meta[field]) result.meta[field] = value.trim();
      } else result.extras.push(`PNG:${key}`);
    } else if (c.type === "zTXt" || c.type === "tIME") result.extras.push(c.type);
  }
  return result;
}

function pngChunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  out.set(encoder.encode(type), 4);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

const PNG_TEXT_ORDER = [["Title", "title"], ["Author", "artist"], ["Copyright", "copyright"], ["Software", "software"], ["Comment", "comment"], ["Creation Time", "date"]];
const PNG_DROPPED = ["eXIf", "tEXt", "zTXt", "iTXt", "tIME"];

function rewritePng(bytes, tiff, meta) {
  const parts = [bytes.subarray(0, 8)];
  for (const c of pngChunks(bytes)) {
    if (PNG_DROPPED.includes(c.type)) continue;
    parts.push(bytes.subarray(c.start, c.end));
    if (c.type !== "IHDR") continue;
    if (tiff) parts.push(pngChunk("eXIf", tiff));
    for (const [keyword, field] of PNG_TEXT_ORDER) {
      const value = String(meta?.[field] ?? "").trim();
      if (value) parts.push(pngChunk("iTXt", concat([encoder.encode(keyword), new Uint8Array(5), encoder.encode(value)])));
    }
  }
  return concat(parts);
}

export { concat, crc32, inspectJpeg, inspectPng, jpegSegments, pngChunk, pngChunks, rewriteJpeg, rewritePng };
