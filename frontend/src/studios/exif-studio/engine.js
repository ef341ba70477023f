// The metadata engine: kind detection, inspection and the lossless rewrites of each container.
// Nothing here throws: a malformed structure ends its walk and keeps what was read.
import { inspectJpeg, inspectPng, rewriteJpeg, rewritePng } from "./photo-formats.js";
import { inspectMp3, rewriteMp3 } from "./mp3.js";
import { inspectMp4, rewriteMp4 } from "./mp4.js";
import { inspectWav, inspectWebp, rewriteWav, rewriteWebp } from "./riff-formats.js";
import { buildTiffExif, emptyMeta, parseTiffExif } from "./tiff.js";

const startsWith = (bytes, at, text) => at + text.length <= bytes.length && [...text].every((ch, i) => bytes[at + i] === ch.charCodeAt(0));

/** The kind of a file from its first bytes, then its name and MIME type. */
function detectKind(bytes, name = "", mime = "") {
  const lower = String(name).toLowerCase();
  const ext = lower.includes(".") ? lower.slice(lower.lastIndexOf(".") + 1) : "";
  const type = String(mime ?? "");
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return { kind: "jpeg", group: "photo", ext: "jpg", mime: "image/jpeg" };
  if (bytes[0] === 0x89 && startsWith(bytes, 1, "PNG")) return { kind: "png", group: "photo", ext: "png", mime: "image/png" };
  if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return { kind: "webp", group: "photo", ext: "webp", mime: "image/webp" };
  if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WAVE")) return { kind: "wav", group: "audio", ext: "wav", mime: "audio/wav" };
  if (["ftyp", "moov", "wide"].some((box) => startsWith(bytes, 4, box))) {
    const audio = ext === "m4a" || type.startsWith("audio/");
    return { kind: "mp4", group: audio ? "audio" : "video", ext: ext || (audio ? "m4a" : "mp4"), mime: type || (audio ? "audio/mp4" : "video/mp4") };
  }
  if (ext === "mp3" || type.includes("mpeg") || startsWith(bytes, 0, "ID3") || (bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0)) {
    return { kind: "mp3", group: "audio", ext: "mp3", mime: "audio/mpeg" };
  }
  return { kind: "unsupported", group: "other", ext, mime: type };
}

const READERS = { jpeg: inspectJpeg, png: inspectPng, webp: inspectWebp, wav: inspectWav, mp3: inspectMp3, mp4: inspectMp4 };
const WRITERS = {
  jpeg: (bytes, tiff) => rewriteJpeg(bytes, tiff), png: (bytes, tiff, meta) => rewritePng(bytes, tiff, meta),
  webp: (bytes, tiff) => rewriteWebp(bytes, tiff), wav: (bytes, tiff, meta) => rewriteWav(bytes, meta),
  mp3: (bytes, tiff, meta, cover, mode) => rewriteMp3(bytes, mode === "edit" ? meta : null, cover),
  mp4: (bytes, tiff, meta, cover, mode) => rewriteMp4(bytes, meta, mode),
};

/** What a file holds: its kind and the metadata found, with the names of other blocks. */
function inspectFileBytes(bytes, name = "", mime = "") {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes ?? []);
  const kind = detectKind(data, name, mime);
  let found = { meta: emptyMeta(), extras: [], orientation: 0 };
  try {
    found = READERS[kind.kind]?.(data) ?? found;
  } catch {
    // A reader fault leaves the file described as holding nothing.
  }
  return { ...kind, meta: found.meta, extras: found.extras, cover: found.cover ?? null, orientation: found.orientation };
}

/**
 * The file rewritten without its metadata ("clean") or with only the given fields ("edit"). The
 * photo's EXIF Orientation is kept in both, so that a portrait photo stays upright.
 */
function transformFileBytes(bytes, info, mode, meta = emptyMeta(), cover = null) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes ?? []);
  const write = WRITERS[info?.kind];
  if (!write) return data;
  try {
    const keep = { orientation: info.orientation };
    const tiff = buildTiffExif(mode === "edit" ? meta : emptyMeta(), keep);
    return write(data, tiff, mode === "edit" ? meta : emptyMeta(), mode === "edit" ? cover : null, mode);
  } catch {
    return data;
  }
}

export { buildTiffExif, detectKind, inspectFileBytes, parseTiffExif, transformFileBytes };
