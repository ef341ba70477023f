// MP3 metadata: ID3v2.3/2.4 tags in front and an ID3v1 tag at the end are read; rewrites keep only
// the audio frames and, in edit mode, put a new ID3v2.3 tag (UTF-16 texts, comment, cover) in front.
import { concat } from "./photo-formats.js";
import { emptyMeta } from "./tiff.js";

const latin1 = new TextDecoder("latin1");
const TEXT_FRAMES = { TIT2: "title", TPE1: "artist", TALB: "album", TYER: "year", TDRC: "year", TCON: "genre", TRCK: "track", TSSE: "software", TCOP: "copyright" };
const WRITE_ORDER = [["TIT2", "title"], ["TPE1", "artist"], ["TALB", "album"], ["TYER", "year"], ["TCON", "genre"], ["TRCK", "track"], ["TSSE", "software"], ["TCOP", "copyright"]];
const synchsafe = (b, o) => ((b[o] & 0x7f) << 21) | ((b[o + 1] & 0x7f) << 14) | ((b[o + 2] & 0x7f) << 7) | (b[o + 3] & 0x7f);
const u32be = (b, o) => b[o] * 2 ** 24 + ((b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]);

function decodeText(data) {
  if (!data.length) return "";
  const body = data.subarray(1);
  const enc = data[0];
  let text;
  if (enc === 1 || enc === 2) {
    let le = enc === 1;
    let start = 0;
    if (enc === 1 && body.length >= 2 && ((body[0] === 0xff && body[1] === 0xfe) || (body[0] === 0xfe && body[1] === 0xff))) {
      le = body[0] === 0xff;
      start = 2;
    }
    text = new TextDecoder(le ? "utf-16le" : "utf-16be").decode(body.subarray(start, start + ((body.length - start) & ~1)));
  } else text = new TextDecoder(enc === 3 ? "utf-8" : "latin1").decode(body);
  return text.replace(/\0+$/, "").split("\0")[0].trim();
}

/** The end of the leading ID3v2 tags (each with its footer when flagged). */
function leadingTagsEnd(bytes) {
  let at = 0;
  while (at + 10 <= bytes.length && latin1.decode(bytes.subarray(at, at + 3)) === "ID3") {
    const size = synchsafe(bytes, at + 6) + 10 + (bytes[at + 5] & 0x10 ? 10 : 0);
    if (at + size > bytes.length) break;
    at += size;
  }
  return at;
}

const hasV1 = (bytes) => bytes.length >= 128 && latin1.decode(bytes.subarray(bytes.length - 128, bytes.length - 125)) === "TAG";

function inspectMp3(bytes) {
  const result = { meta: emptyMeta(), extras: [], orientation: 0, cover: null };
  if (bytes.length >= 10 && latin1.decode(bytes.subarray(0, 3)) === "ID3" && (bytes[3] === 3 || bytes[3] === 4)) {
    const v4 = bytes[3] === 4;
    const end = Math.min(bytes.length, 10 + synchsafe(bytes, 6));
    let at = 10;
    if (bytes[5] & 0x40 && at + 4 <= end) at += v4 ? synchsafe(bytes, at) : u32be(bytes, at) + 4;
    while (at + 10 <= end) {
      const id = latin1.decode(bytes.subarray(at, at + 4));
      if (!/^[A-Z0-9]{4}$/.test(id)) break;
      const size = v4 ? synchsafe(bytes, at + 4) : u32be(bytes, at + 4);
      const data = bytes.subarray(at + 10, at + 10 + size);
      if (size <= 0 || at + 10 + size > end) break;
      at += 10 + size;
      if (TEXT_FRAMES[id]) {
        const field = TEXT_FRAMES[id];
        if (!result.meta[field]) result.meta[field] = field === "year" ? decodeText(data).slice(0, 10) : decodeText(data);
      } else if (id === "COMM" && data.length > 4) {
        const enc = data[0];
        const rest = data.subarray(4);
        const wide = enc === 1 || enc === 2;
        let cut = 0;
        while (cut < rest.length && !(wide ? rest[cut] === 0 && rest[cut + 1] === 0 && cut % 2 === 0 : rest[cut] === 0)) cut += wide ? 2 : 1;
        result.meta.comment ||= decodeText(concat([Uint8Array.of(enc), rest.subarray(cut + (wide ? 2 : 1))]));
      } else if (id === "APIC" && !result.cover) {
        const mimeEnd = data.indexOf(0, 1);
        if (mimeEnd < 0) continue;
        const mime = latin1.decode(data.subarray(1, mimeEnd)) || "image/jpeg";
        const wide = data[0] === 1 || data[0] === 2;
        let cut = mimeEnd + 2;
        while (cut < data.length && !(wide ? data[cut] === 0 && data[cut + 1] === 0 && (cut - mimeEnd) % 2 === 0 : data[cut] === 0)) cut += wide ? 2 : 1;
        result.cover = { mime, bytes: data.slice(cut + (wide ? 2 : 1)) };
      } else if (id.startsWith("T")) result.extras.push(`ID3:${id}`);
    }
  }
  if (hasV1(bytes)) {
    const tag = bytes.subarray(bytes.length - 128);
    const text = (at, n) => latin1.decode(tag.subarray(at, at + n)).replace(/\0[\s\S]*$/, "").trim();
    for (const [field, at, n] of [["title", 3, 30], ["artist", 33, 30], ["album", 63, 30], ["year", 93, 4], ["comment", 97, 28]]) result.meta[field] ||= text(at, n);
    result.extras.push("ID3v1");
  }
  return result;
}

function frame(id, data) {
  const out = new Uint8Array(10 + data.length);
  out.set([...id].map((c) => c.charCodeAt(0)));
  new DataView(out.buffer).setUint32(4, data.length);
  out.set(data, 10);
  return out;
}

function utf16(text) {
  const out = new Uint8Array(2 + text.length * 2);
  out.set([0xff, 0xfe]);
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    out[2 + i * 2] = c & 255;
    out[3 + i * 2] = c >> 8;
  }
  return out;
}

function rewriteMp3(bytes, meta, cover) {
  const audio = bytes.subarray(leadingTagsEnd(bytes), hasV1(bytes) ? bytes.length - 128 : bytes.length);
  if (!meta) return Uint8Array.from(audio);
  const frames = WRITE_ORDER.filter(([, f]) => String(meta[f] ?? "").trim()).map(([id, f]) => frame(id, concat([Uint8Array.of(1), utf16(String(meta[f]).trim())])));
  const comment = String(meta.comment ?? "").trim();
  if (comment) frames.push(frame("COMM", concat([Uint8Array.of(1), new TextEncoder().encode("eng"), Uint8Array.of(0xff, 0xfe, 0, 0), utf16(comment)])));
  if (cover?.bytes?.length) {
    frames.push(frame("APIC", concat([Uint8Array.of(0), new TextEncoder().encode(cover.mime || "image/jpeg"), Uint8Array.of(0, 3, 0), cover.bytes])));
  }
  if (!frames.length) return Uint8Array.from(audio);
  const body = concat(frames);
  const n = body.length;
  const head = Uint8Array.of(0x49, 0x44, 0x33, 3, 0, 0, (n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f);
  return concat([head, body, audio]);
}

export { inspectMp3, rewriteMp3 };
