// WebP and WAV rewrites on files made during the test by cwebp, ImageMagick and ffmpeg, read back by
// webpinfo, exiftool and ffmpeg.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inspectFileBytes, transformFileBytes } from "./engine.js";

const dir = mkdtempSync(join(tmpdir(), "exif-riff-"));
process.on("exit", () => rmSync(dir, { recursive: true, force: true }));
const run = (cmd, ...args) => execFileSync(cmd, args.map(String), { encoding: "utf8", timeout: 60000, stdio: ["ignore", "pipe", "pipe"] });
const tags = (path) => JSON.parse(run("exiftool", "-j", "-a", "-G1", "-n", path))[0];
const save = (name, bytes) => {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
};
const rgba = (path) => execFileSync("convert", [path, "-depth", "8", "rgba:-"]).toString("hex");

function webp(name, lossless, from = "#ff000080", to = "#0000ffff") {
  const png = join(dir, `${name}.png`);
  run("convert", "-size", "48x32", `gradient:${from}-${to}`, png);
  const out = join(dir, `${name}.webp`);
  run("cwebp", "-quiet", ...(lossless ? ["-lossless"] : ["-q", "80"]), png, "-o", out);
  return out;
}

test("WebP lossy and lossless with alpha: EXIF added with a VP8X that keeps the alpha, then erased", () => {
  for (const [name, lossless] of [["lossy", false], ["lossless", true]]) {
    const src = webp(name, lossless);
    const bytes = readFileSync(src);
    const info = inspectFileBytes(bytes, `${name}.webp`);
    assert.equal(info.kind, "webp");
    const edited = save(`${name}-edited.webp`, transformFileBytes(bytes, info, "edit", { artist: "Alice", gpsLat: "10.5", gpsLon: "-3.25" }));
    const check = run("webpinfo", edited);
    assert.doesNotMatch(check, /Errors detected|Failed/);
    assert.match(check, /Chunk EXIF/);
    // The VP8X in front (made here for the lossless file) says the image has alpha.
    const head = readFileSync(edited);
    assert.equal(head.toString("latin1", 12, 16), "VP8X");
    assert.equal(head[20] & 0x18, 0x18, name);
    const t = tags(edited);
    assert.equal(t["IFD0:Artist"], "Alice");
    assert.deepEqual([t["GPS:GPSLongitude"], t["GPS:GPSLongitudeRef"]], [3.25, "W"]);
    assert.equal(rgba(edited), rgba(src), name);
    const back = inspectFileBytes(readFileSync(edited), "x.webp");
    assert.deepEqual([back.meta.artist, back.meta.gpsLat, back.meta.gpsLon], ["Alice", "10.500000", "-3.250000"]);
    const clean = save(`${name}-clean.webp`, transformFileBytes(readFileSync(edited), back, "clean"));
    assert.doesNotMatch(run("webpinfo", clean), /Errors detected|Chunk EXIF/);
    assert.equal(rgba(clean), rgba(src), name);
  }
});

test("a WebP without VP8X whose size cannot be found still gets its EXIF chunk, last", () => {
  const bytes = Uint8Array.from(readFileSync(webp("odd", false, "#ff0000", "#0000ff")));
  assert.equal(Buffer.from(bytes).toString("latin1", 12, 16), "VP8 ");
  bytes[12 + 8 + 3] = 0; // the key-frame start code is no longer there
  const out = transformFileBytes(bytes, inspectFileBytes(bytes, "odd.webp"), "edit", { title: "T" });
  const text = Buffer.from(out).toString("latin1");
  assert.ok(!text.includes("VP8X") && text.lastIndexOf("EXIF") > text.indexOf("VP8 "));
  assert.equal(Buffer.from(out).readUInt32LE(4), out.length - 8);
});

test("WAV: LIST INFO read, rewritten with unpadded sizes, audio untouched", () => {
  const src = join(dir, "tone.wav");
  run("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-metadata", "title=Ancien", "-metadata", "artist=Bob", "-y", src);
  const bytes = readFileSync(src);
  const info = inspectFileBytes(bytes, "tone.wav");
  assert.deepEqual([info.kind, info.group, info.meta.title, info.meta.artist], ["wav", "audio", "Ancien", "Bob"]);
  const edited = save("tone-edited.wav", transformFileBytes(bytes, info, "edit", { title: "Solo", genre: "Jazz manouche", track: "7" }));
  const probe = JSON.parse(run("ffprobe", "-v", "error", "-show_format", "-of", "json", edited)).format.tags;
  assert.deepEqual([probe.title, probe.genre, probe.artist], ["Solo", "Jazz manouche", undefined]);
  const out = readFileSync(edited);
  // "Solo" and its NUL make five bytes: the size says 5 and a pad byte follows.
  const inam = out.indexOf("INAM");
  assert.equal(out.readUInt32LE(inam + 4), 5);
  assert.equal(out[inam + 8 + 5], 0);
  const md5 = (path) => run("ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-");
  assert.equal(md5(edited), md5(src));
  const clean = save("tone-clean.wav", transformFileBytes(out, inspectFileBytes(out, "x.wav"), "clean"));
  assert.equal(JSON.parse(run("ffprobe", "-v", "error", "-show_format", "-of", "json", clean)).format.tags, undefined);
  assert.equal(md5(clean), md5(src));
  // exiftool reads the same INFO texts (none after the erase) without a warning, and
  // python3-mutagen (Debian's interpreter) still finds the whole sound.
  const e = tags(edited);
  assert.deepEqual([e["RIFF:Title"], e["RIFF:Genre"], e["RIFF:TrackNumber"], e["ExifTool:Warning"]], ["Solo", "Jazz manouche", 7, undefined]);
  assert.deepEqual(Object.keys(tags(clean)).filter((k) => /^RIFF:(Title|Artist|Genre|TrackNumber|Software)$|Warning/.test(k)), []);
  const length = (path) => run("/usr/bin/python3", "-c", "import sys, mutagen.wave as w; i = w.WAVE(sys.argv[1]).info; print(i.sample_rate, round(i.length, 2))", path);
  assert.equal(length(edited), length(src));
  assert.equal(length(clean), length(src));
  for (const path of [edited, clean]) run("ffmpeg", "-v", "error", "-xerror", "-i", path, "-f", "null", "-");
});

test("a seeded fuzz of 10,000 mutations of each RIFF fixture never throws", () => {
  const fixtures = ["lossless.webp", "tone.wav"].map((n) => readFileSync(join(dir, n)));
  let seed = 7;
  const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
  const deadline = Date.now() + 20000;
  for (const original of fixtures) {
    for (let i = 0; i < 10000 && Date.now() < deadline; i += 1) {
      const bytes = Uint8Array.from(original.subarray(0, Math.max(12, Math.floor(original.length * (random() < 0.2 ? random() : 1)))));
      for (let k = 0, n = 1 + Math.floor(random() * 6); k < n; k += 1) bytes[Math.floor(random() * bytes.length)] = Math.floor(random() * 256);
      const info = inspectFileBytes(bytes, "x");
      for (const mode of ["clean", "edit"]) assert.ok(transformFileBytes(bytes, info, mode, { title: "t" }).length <= bytes.length + 4096);
    }
  }
});

test("MP3: ID3v2 and ID3v1 read; erase keeps only the audio; edit writes an ID3v2.3 tag in UTF-16 with the cover", () => {
  const src = join(dir, "tone.mp3");
  const cover = join(dir, "cover.jpg");
  run("convert", "-size", "16x16", "xc:#aa3300", cover);
  run("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-i", cover, "-map", "0:a", "-map", "1:v", "-c:v", "copy",
    "-id3v2_version", "3", "-write_id3v1", "1", "-metadata", "title=Ancien", "-metadata", "artist=Bob", "-metadata", "comment=note", "-metadata:s:v", "comment=Cover (front)", "-y", src);
  const bytes = readFileSync(src);
  const info = inspectFileBytes(bytes, "tone.mp3");
  assert.deepEqual([info.kind, info.meta.title, info.meta.artist, info.cover?.mime], ["mp3", "Ancien", "Bob", "image/jpeg"]);
  assert.ok(info.extras.includes("ID3v1"));
  assert.deepEqual(Buffer.from(info.cover.bytes), readFileSync(cover));
  const md5 = (path) => run("ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "md5", "-");
  const clean = transformFileBytes(bytes, info, "clean");
  const tagEnd = 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
  assert.deepEqual(Buffer.from(clean), bytes.subarray(tagEnd, bytes.length - 128));
  const cleanPath = save("tone-clean.mp3", clean);
  assert.equal(md5(cleanPath), md5(src));
  const edited = save("tone-edited.mp3", transformFileBytes(bytes, info, "edit", { title: "Été", album: "Disque", comment: "à lire" }, info.cover));
  const probe = JSON.parse(run("ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", edited));
  assert.deepEqual([probe.format.tags.title, probe.format.tags.album, probe.format.tags.artist], ["Été", "Disque", undefined]);
  assert.ok(probe.streams.some((s) => s.codec_type === "video"), "the cover");
  assert.equal(md5(edited), md5(src));
  const back = inspectFileBytes(readFileSync(edited), "x.mp3");
  assert.deepEqual([back.meta.title, back.meta.comment, back.extras.includes("ID3v1")], ["Été", "à lire", false]);
  // A seeded fuzz of the tagged file, bounded in count and time.
  let seed = 11;
  const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
  const deadline = Date.now() + 15000;
  for (let i = 0; i < 10000 && Date.now() < deadline; i += 1) {
    const mutated = Uint8Array.from(bytes.subarray(0, Math.max(4, Math.floor(bytes.length * (random() < 0.2 ? random() : 1)))));
    for (let k = 0, n = 1 + Math.floor(random() * 6); k < n; k += 1) mutated[Math.floor(random() * Math.min(mutated.length, 2000))] = Math.floor(random() * 256);
    const found = inspectFileBytes(mutated, "x.mp3");
    for (const mode of ["clean", "edit"]) assert.ok(transformFileBytes(mutated, found, mode, { title: "t" }, found.cover).length <= mutated.length + 4096);
  }
});
