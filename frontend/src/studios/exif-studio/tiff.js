// The TIFF/EXIF block shared by JPEG, PNG and WebP: a bounded reader of IFD0, the EXIF IFD and the
// GPS IFD, and a little-endian writer of the fields the studio edits.

const FIELDS = Object.freeze(["title", "artist", "album", "year", "genre", "track", "copyright", "software", "comment", "date", "make", "model", "gpsLat", "gpsLon"]);
const IFD0_TAGS = Object.freeze([[0x010e, "title"], [0x010f, "make"], [0x0110, "model"], [0x0131, "software"], [0x0132, "date"], [0x013b, "artist"], [0x8298, "copyright"]]);
const TYPE_SIZES = { 1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 9: 4, 10: 8 };
const MAX_ENTRIES = 1000;

function emptyMeta() {
  return Object.fromEntries(FIELDS.map((f) => [f, ""]));
}

const utf8 = new TextDecoder("utf-8");
const cleanText = (bytes) => utf8.decode(bytes).replace(/[\0\s]+$/, "");

/**
 * Reads the fields of a TIFF block starting at `start`. Every offset is checked against the
 * bytes; a value or directory out of range is skipped, and nothing here throws.
 * The Orientation of IFD0 is returned beside the record so that rewrites can keep it.
 */
function parseTiffExif(bytes, start = 0) {
  const meta = emptyMeta();
  const found = { meta, orientation: 0 };
  try {
    readTiff(bytes, start, found);
  } catch {
    // A malformed block keeps what was read before the fault.
  }
  return found.meta;
}

function parseTiffDetails(bytes, start = 0) {
  const found = { meta: emptyMeta(), orientation: 0 };
  try {
    readTiff(bytes, start, found);
  } catch {
    // As above.
  }
  return found;
}

function readTiff(bytes, start, found) {
  const end = bytes.length;
  if (start < 0 || start + 8 > end) return;
  const order = String.fromCharCode(bytes[start], bytes[start + 1]);
  if (order !== "II" && order !== "MM") return;
  const le = order === "II";
  const u16 = (o) => (o + 2 <= end ? (le ? bytes[o] | (bytes[o + 1] << 8) : (bytes[o] << 8) | bytes[o + 1]) : -1);
  const u32 = (o) => (o + 4 <= end ? (le ? (bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16)) + bytes[o + 3] * 2 ** 24
    : bytes[o] * 2 ** 24 + ((bytes[o + 1] << 16) | (bytes[o + 2] << 8) | bytes[o + 3])) : -1);
  if (u16(start + 2) !== 42) return;
  const entries = (ifdOffset) => {
    const at = start + ifdOffset;
    const count = u16(at);
    if (ifdOffset <= 0 || count < 0 || count > MAX_ENTRIES || at + 2 + count * 12 > end) return [];
    const list = [];
    for (let i = 0; i < count; i += 1) {
      const e = at + 2 + i * 12;
      const type = u16(e + 2);
      const n = u32(e + 4);
      const size = (TYPE_SIZES[type] ?? 0) * n;
      const dataAt = size <= 4 ? e + 8 : start + u32(e + 8);
      list.push({ tag: u16(e), type, count: n, dataAt, valid: size > 0 && dataAt >= start && dataAt + size <= end, entryAt: e });
    }
    return list;
  };
  const ascii = (e) => (e.valid ? cleanText(bytes.subarray(e.dataAt, e.dataAt + e.count)) : "");
  const ifd0 = entries(u32(start + 4));
  for (const e of ifd0) {
    const field = IFD0_TAGS.find(([tag]) => tag === e.tag)?.[1];
    if (field && e.type === 2) found.meta[field] = ascii(e);
    if (e.tag === 0x0112 && e.type === 3 && e.valid) found.orientation = u16(e.dataAt);
  }
  const pointer = (tag) => {
    const e = ifd0.find((x) => x.tag === tag);
    return e && e.valid ? u32(e.dataAt) : 0;
  };
  for (const e of entries(pointer(0x8769))) {
    if (e.tag === 0x9003 && e.type === 2 && ascii(e)) found.meta.date = ascii(e);
    if (e.tag === 0x9286 && e.valid && e.count > 8) found.meta.comment = cleanText(bytes.subarray(e.dataAt + 8, e.dataAt + e.count));
  }
  const gps = entries(pointer(0x8825));
  const ref = (tag, fallback) => {
    const e = gps.find((x) => x.tag === tag);
    return e && e.valid ? String.fromCharCode(bytes[e.dataAt]) || fallback : fallback;
  };
  const coordinate = (tag) => {
    const e = gps.find((x) => x.tag === tag);
    if (!e || !e.valid || e.type !== 5 || e.count < 3) return null;
    const part = (i) => {
      const num = u32(e.dataAt + i * 8);
      const den = u32(e.dataAt + i * 8 + 4);
      return den > 0 ? num / den : 0;
    };
    return part(0) + part(1) / 60 + part(2) / 3600;
  };
  const lat = coordinate(0x0002);
  const lon = coordinate(0x0004);
  if (lat !== null) found.meta.gpsLat = ((ref(0x0001, "N") === "S" ? -1 : 1) * lat).toFixed(6);
  if (lon !== null) found.meta.gpsLon = ((ref(0x0003, "E") === "W" ? -1 : 1) * lon).toFixed(6);
}

const encoder = new TextEncoder();

function parseCoordinate(text, limit) {
  const t = String(text ?? "").trim().replace(",", ".");
  if (!t || !/^[-+]?\d+(\.\d+)?$/.test(t)) return null;
  const v = Number(t);
  return Number.isFinite(v) && Math.abs(v) <= limit ? v : null;
}

/** Three rationals: whole degrees, whole minutes, seconds over 10000. */
function dmsRationals(value) {
  const a = Math.abs(value);
  const deg = Math.floor(a);
  const minutes = Math.floor((a - deg) * 60);
  const seconds = Math.round(((a - deg) * 60 - minutes) * 60 * 10000);
  return [[deg, 1], [minutes, 1], [seconds, 10000]];
}

/**
 * A little-endian TIFF block with the non-empty fields, or null when nothing is to be written.
 * `keep.orientation` (1–8) is written in IFD0 as a SHORT so that rewrites keep the photo upright.
 */
function buildTiffExif(meta, keep = {}) {
  const m = { ...emptyMeta(), ...(meta ?? {}) };
  const text = (k) => String(m[k] ?? "").trim();
  const asciiEntry = (tag, value) => ({ tag, type: 2, bytes: [...encoder.encode(value), 0] });
  const ifd0 = IFD0_TAGS.filter(([, k]) => text(k)).map(([tag, k]) => asciiEntry(tag, text(k)));
  const orientation = Number(keep.orientation);
  if (Number.isInteger(orientation) && orientation >= 1 && orientation <= 8) ifd0.push({ tag: 0x0112, type: 3, count: 1, bytes: [orientation & 255, orientation >> 8] });
  const exif = [];
  if (text("date") || text("comment")) exif.push({ tag: 0x9000, type: 7, bytes: [...encoder.encode("0232")] });
  if (text("date")) exif.push(asciiEntry(0x9003, text("date")), asciiEntry(0x9004, text("date")));
  if (text("comment")) exif.push({ tag: 0x9286, type: 7, bytes: [...encoder.encode("ASCII"), 0, 0, 0, ...encoder.encode(text("comment"))] });
  const gps = [];
  const lat = parseCoordinate(m.gpsLat, 90);
  const lon = parseCoordinate(m.gpsLon, 180);
  if (lat !== null && lon !== null) {
    const rationals = (v) => ({ type: 5, count: 3, rationals: dmsRationals(v) });
    gps.push({ tag: 0x0000, type: 1, bytes: [2, 3, 0, 0] }, asciiEntry(0x0001, lat < 0 ? "S" : "N"), { tag: 0x0002, ...rationals(lat) },
      asciiEntry(0x0003, lon < 0 ? "W" : "E"), { tag: 0x0004, ...rationals(lon) });
  }
  if (!ifd0.length && !exif.length && !gps.length) return null;
  if (exif.length) ifd0.push({ tag: 0x8769, type: 4, pointer: "exif" });
  if (gps.length) ifd0.push({ tag: 0x8825, type: 4, pointer: "gps" });
  const dirs = [["ifd0", ifd0], ["exif", exif], ["gps", gps]].filter(([, list]) => list.length);
  for (const [, list] of dirs) list.sort((a, b) => a.tag - b.tag);
  // First pass: the offset of each directory and of its out-of-line values.
  const valueBytes = (e) => {
    if (e.rationals) {
      const out = [];
      for (const [n, d] of e.rationals) out.push(...u32le(n), ...u32le(d));
      return out;
    }
    return e.pointer ? [0, 0, 0, 0] : e.bytes;
  };
  const offsets = {};
  let at = 8;
  for (const [name, list] of dirs) {
    offsets[name] = at;
    at += 2 + list.length * 12 + 4;
    for (const e of list) {
      const v = valueBytes(e);
      if (v.length > 4) at += v.length + (v.length % 2);
    }
  }
  const out = new Uint8Array(at);
  out.set([0x49, 0x49, 42, 0, 8, 0, 0, 0]);
  const put16 = (o, v) => { out[o] = v & 255; out[o + 1] = (v >> 8) & 255; };
  const put32 = (o, v) => out.set(u32le(v), o);
  for (const [name, list] of dirs) {
    const base = offsets[name];
    put16(base, list.length);
    let data = base + 2 + list.length * 12 + 4;
    list.forEach((e, i) => {
      const p = base + 2 + i * 12;
      const v = e.pointer ? u32le(offsets[e.pointer]) : valueBytes(e);
      put16(p, e.tag);
      put16(p + 2, e.type);
      put32(p + 4, e.count ?? v.length / (TYPE_SIZES[e.type] ?? 1));
      if (v.length <= 4) out.set(v, p + 8);
      else {
        put32(p + 8, data);
        out.set(v, data);
        data += v.length + (v.length % 2);
      }
    });
  }
  return out;
}

function u32le(v) {
  return [v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255];
}

export { FIELDS, buildTiffExif, emptyMeta, parseCoordinate, parseTiffDetails, parseTiffExif };
