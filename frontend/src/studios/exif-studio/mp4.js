// MP4, MOV, M4V and M4A metadata: the ilst items, QuickTime keys and the ©xyz position are read;
// rewrites drop every udta and meta box, write a new udta in edit mode, set the movie, track and
// media times, and shift the chunk offsets when the size change falls before the media data.
import { concat } from "./photo-formats.js";
import { emptyMeta } from "./tiff.js";

const latin1 = new TextDecoder("latin1");
const utf8 = new TextDecoder("utf-8");
const encoder = new TextEncoder();
const EPOCH_1904 = 2082844800;
const C = "\u00a9";
const ITEMS = { [`${C}nam`]: "title", [`${C}ART`]: "artist", [`${C}alb`]: "album", [`${C}day`]: "year", [`${C}gen`]: "genre", [`${C}cmt`]: "comment",
  [`${C}too`]: "software", [`${C}swr`]: "software", cprt: "copyright", [`${C}mak`]: "make", [`${C}mod`]: "model" };
const u32 = (b, o) => b[o] * 2 ** 24 + ((b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]);

function boxes(bytes, from, to) {
  const list = [];
  let at = from;
  while (at + 8 <= to) {
    let size = u32(bytes, at);
    let header = 8;
    if (size === 1) {
      if (at + 16 > to) break;
      size = u32(bytes, at + 8) * 2 ** 32 + u32(bytes, at + 12);
      header = 16;
    } else if (size === 0) size = to - at;
    if (size < header || at + size > to) break;
    list.push({ type: latin1.decode(bytes.subarray(at + 4, at + 8)), start: at, data: at + header, end: at + size });
    at += size;
  }
  return list;
}

const child = (bytes, box, type, skip = 0) => boxes(bytes, box.data + skip, box.end).find((b) => b.type === type);

function parseIso6709(text) {
  const m = /^([+-]\d+(?:\.\d+)?)([+-]\d+(?:\.\d+)?)/.exec(String(text).trim());
  return m ? [Number(m[1]).toFixed(6), Number(m[2]).toFixed(6)] : null;
}

function readIlst(bytes, ilst, meta, extras, keys = null) {
  for (const item of boxes(bytes, ilst.data, ilst.end)) {
    const data = child(bytes, item, "data");
    if (!data || data.end - data.data < 8) continue;
    const text = utf8.decode(bytes.subarray(data.data + 8, data.end)).replace(/\0+$/, "").trim();
    let name = item.type;
    if (keys) name = keys[u32(bytes, item.start + 4) - 1] ?? name;
    const lower = name.toLowerCase();
    let field = ITEMS[name] ?? null;
    if (name === `${C}xyz` || lower.includes("location.iso6709")) {
      const pos = parseIso6709(text);
      if (pos && !meta.gpsLat) [meta.gpsLat, meta.gpsLon] = pos;
      continue;
    }
    if (keys) field = [[".make", "make"], [".model", "model"], [".software", "software"], [".creationdate", "date"], [".title", "title"], [".artist", "artist"],
      [".author", "artist"], [".copyright", "copyright"], [".comment", "comment"]].find(([end]) => lower.endsWith(end))?.[1] ?? null;
    if (field) meta[field] ||= text;
    else extras.push(`MP4:${name}`);
  }
}

function readMeta(bytes, metaBox, meta, extras) {
  // A meta box is a full box in MP4 and a plain container in QuickTime files.
  const full = boxes(bytes, metaBox.data + 4, metaBox.end).some((b) => b.type === "hdlr" || b.type === "ilst");
  const inner = boxes(bytes, metaBox.data + (full ? 4 : 0), metaBox.end);
  const keysBox = inner.find((b) => b.type === "keys");
  let keys = null;
  if (keysBox) {
    keys = [];
    let at = keysBox.data + 8;
    const count = u32(bytes, keysBox.data + 4);
    for (let i = 0; i < count && at + 8 <= keysBox.end; i += 1) {
      const size = u32(bytes, at);
      if (size < 8 || at + size > keysBox.end) break;
      keys.push(latin1.decode(bytes.subarray(at + 8, at + size)));
      at += size;
    }
  }
  const ilst = inner.find((b) => b.type === "ilst");
  if (ilst) readIlst(bytes, ilst, meta, extras, keys);
}

function inspectMp4(bytes) {
  const meta = emptyMeta();
  const extras = [];
  const moov = boxes(bytes, 0, bytes.length).find((b) => b.type === "moov");
  if (!moov) return { meta, extras, orientation: 0 };
  for (const b of boxes(bytes, moov.data, moov.end)) {
    if (b.type === "meta") readMeta(bytes, b, meta, extras);
    if (b.type === "udta") {
      for (const u of boxes(bytes, b.data, b.end)) {
        if (u.type === "meta") readMeta(bytes, u, meta, extras);
        else if (u.type === `${C}xyz` && u.end - u.data > 4) {
          const length = (bytes[u.data] << 8) | bytes[u.data + 1];
          const pos = parseIso6709(utf8.decode(bytes.subarray(u.data + 4, Math.min(u.end, u.data + 4 + length))));
          if (pos && !meta.gpsLat) [meta.gpsLat, meta.gpsLon] = pos;
        } else if (ITEMS[u.type] && u.end - u.data > 4 && !meta[ITEMS[u.type]]) {
          const length = (bytes[u.data] << 8) | bytes[u.data + 1];
          meta[ITEMS[u.type]] = utf8.decode(bytes.subarray(u.data + 4, Math.min(u.end, u.data + 4 + length))).trim();
        }
      }
    }
  }
  const mvhd = child(bytes, moov, "mvhd");
  if (mvhd && !meta.date && mvhd.end - mvhd.data >= 12) {
    const created = bytes[mvhd.data] === 1 ? u32(bytes, mvhd.data + 8) : u32(bytes, mvhd.data + 4);
    const unix = created - EPOCH_1904;
    if (unix > 0) meta.date = new Date(unix * 1000).toISOString().slice(0, 19).replace("T", " ").replace(/-/g, ":");
  }
  return { meta, extras, orientation: 0 };
}

function box(type, ...parts) {
  const body = concat(parts);
  const head = new Uint8Array(8);
  new DataView(head.buffer).setUint32(0, body.length + 8);
  head.set([...type].map((c) => c.charCodeAt(0)), 4);
  return concat([head, body]);
}

function iso6709(lat, lon) {
  const sign = (v, width) => `${v < 0 ? "-" : "+"}${Math.abs(v).toFixed(4).padStart(width - 1, "0")}`;
  return `${sign(lat, 8)}${sign(lon, 9)}/`;
}

function newUdta(meta) {
  const text = (k) => String(meta[k] ?? "").trim();
  const lat = Number(text("gpsLat").replace(",", "."));
  const lon = Number(text("gpsLon").replace(",", "."));
  const position = text("gpsLat") && text("gpsLon") && Number.isFinite(lat) && Number.isFinite(lon) && Math.abs(lat) <= 90 && Math.abs(lon) <= 180 ? iso6709(lat, lon) : "";
  const values = [[`${C}nam`, text("title")], [`${C}ART`, text("artist")], [`${C}alb`, text("album")], [`${C}day`, text("year") || text("date").slice(0, 4)],
    [`${C}gen`, text("genre")], [`${C}cmt`, text("comment")], [`${C}too`, text("software")], ["cprt", text("copyright")], [`${C}mak`, text("make")],
    [`${C}mod`, text("model")], [`${C}xyz`, position]].filter(([, v]) => v);
  if (!values.length) return null;
  const items = values.map(([name, v]) => box(name, box("data", Uint8Array.of(0, 0, 0, 1, 0, 0, 0, 0), encoder.encode(v))));
  const hdlr = box("hdlr", new Uint8Array(8), encoder.encode("mdirappl"), new Uint8Array(9));
  const parts = [box("meta", new Uint8Array(4), hdlr, box("ilst", ...items))];
  if (position) {
    const t = encoder.encode(position);
    parts.push(box(`${C}xyz`, Uint8Array.of(t.length >> 8, t.length & 255, 0x15, 0xc7), t));
  }
  return box("udta", ...parts);
}

/** Seconds since 1904 for a date "YYYY:MM:DD HH:MM:SS" (UTC), or 0. */
function mp4Time(date) {
  const m = /^(\d{4}):(\d{2}):(\d{2})(?: (\d{2}):(\d{2}):(\d{2}))?/.exec(String(date ?? "").trim());
  if (!m) return 0;
  const ms = Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] ?? 0), +(m[5] ?? 0), +(m[6] ?? 0));
  return Number.isFinite(ms) ? Math.max(0, Math.floor(ms / 1000) + EPOCH_1904) : 0;
}

/** Walks a rebuilt moov in place: times set, chunk offsets shifted by delta (never below 0). */
function patchMoov(out, from, to, time, delta) {
  const view = new DataView(out.buffer, out.byteOffset, out.byteLength);
  for (const b of boxes(out, from, to)) {
    if (["trak", "mdia", "minf", "stbl", "edts"].includes(b.type)) patchMoov(out, b.data, b.end, time, delta);
    else if (["mvhd", "tkhd", "mdhd"].includes(b.type) && b.end - b.data >= 20) {
      if (out[b.data] === 1) {
        for (const at of [b.data + 4, b.data + 12]) { view.setUint32(at, Math.floor(time / 2 ** 32)); view.setUint32(at + 4, time >>> 0); }
      } else for (const at of [b.data + 4, b.data + 8]) view.setUint32(at, time >>> 0);
    } else if (b.type === "stco" && delta !== 0) {
      const count = u32(out, b.data + 4);
      for (let i = 0, at = b.data + 8; i < count && at + 4 <= b.end; i += 1, at += 4) view.setUint32(at, Math.max(0, u32(out, at) + delta));
    } else if (b.type === "co64" && delta !== 0) {
      const count = u32(out, b.data + 4);
      for (let i = 0, at = b.data + 8; i < count && at + 8 <= b.end; i += 1, at += 8) {
        const v = Math.max(0, u32(out, at) * 2 ** 32 + u32(out, at + 4) + delta);
        view.setUint32(at, Math.floor(v / 2 ** 32));
        view.setUint32(at + 4, v >>> 0);
      }
    }
  }
}

function rewriteMp4(bytes, meta, mode) {
  const top = boxes(bytes, 0, bytes.length);
  const moov = top.find((b) => b.type === "moov");
  if (!moov) return bytes;
  const udta = mode === "edit" ? newUdta(meta) : null;
  const moovKids = boxes(bytes, moov.data, moov.end).filter((b) => b.type !== "udta" && b.type !== "meta").map((b) => bytes.subarray(b.start, b.end));
  const newMoov = box("moov", ...moovKids, ...(udta ? [udta] : []));
  const parts = [];
  let oldMdat = -1;
  let newMdat = -1;
  let length = 0;
  for (const b of top) {
    if (b.type === "meta" || b.type === "udta") continue;
    if (b.type === "mdat" && oldMdat < 0) {
      oldMdat = b.start;
      newMdat = length;
    }
    const part = b === moov ? newMoov : bytes.subarray(b.start, b.end);
    parts.push(part);
    length += part.length;
  }
  const delta = oldMdat >= 0 ? newMdat - oldMdat : 0;
  const out = concat(parts);
  const moovAt = boxes(out, 0, out.length).find((b) => b.type === "moov");
  patchMoov(out, moovAt.data, moovAt.end, mode === "edit" ? mp4Time(meta.date) : 0, delta);
  return out;
}

export { inspectMp4, iso6709, rewriteMp4 };
