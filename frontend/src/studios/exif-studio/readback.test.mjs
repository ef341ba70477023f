// The engine's outputs read back by the tools of each format, on files made during the test: a
// photo tagged by exiftool (GPS, camera, Orientation) carried into PNG and WebP, and MP3 files with
// an ID3v1 tag only, an ID3v2 tag only, or both. Checked by exiftool, pngcheck, webpinfo, ffmpeg
// and python3-mutagen.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inspectFileBytes, transformFileBytes } from "./engine.js";

const dir = mkdtempSync(join(tmpdir(), "exif-readback-"));
process.on("exit", () => rmSync(dir, { recursive: true, force: true }));
const run = (cmd, ...args) => execFileSync(cmd, args.map(String), { encoding: "utf8", timeout: 60000, stdio: ["ignore", "pipe", "pipe"] });
const at = (name) => join(dir, name);
const save = (name, bytes) => {
  writeFileSync(at(name), bytes);
  return at(name);
};
const tags = (path) => JSON.parse(run("exiftool", "-j", "-a", "-G1", "-n", path))[0];
const rgba = (path) => execFileSync("convert", [path, "-depth", "8", "rgba:-"]).toString("hex");
const md5 = (bytes) => createHash("md5").update(bytes).digest("hex");

/** A tool's verdict on a file: its output, or a failed assertion carrying what it printed. */
function passes(cmd, ...args) {
  try {
    return run(cmd, ...args);
  } catch (error) {
    return assert.fail(`${cmd} ${args.join(" ")}: ${error.stdout ?? ""}${error.stderr ?? error}`);
  }
}

// What python3-mutagen finds in a file: its kind, its tag version and every frame or item, with
// pictures as their type and checksum. The Debian interpreter is named, where the package lives.
const MUTAGEN = `
import hashlib, json, sys, mutagen
f = mutagen.File(sys.argv[1])
out = {"kind": type(f).__name__, "seconds": round(f.info.length, 1), "version": None, "tags": None}
t = f.tags
if t is not None and hasattr(t, "version"):
    out["version"] = list(t.version)
    out["tags"] = {}
    for frame in t.values():
        if frame.FrameID == "APIC":
            out["tags"]["APIC"] = {"mime": frame.mime, "type": int(frame.type), "md5": hashlib.md5(frame.data).hexdigest()}
        elif hasattr(frame, "text"):
            out["tags"][frame.FrameID] = {"text": [str(x) for x in frame.text], "encoding": int(frame.encoding)}
elif t is not None:
    out["tags"] = {k: [str(x) for x in v] for k, v in t.items()}
print(json.dumps(out))
`;
const mutagen = (path) => JSON.parse(run("/usr/bin/python3", "-c", MUTAGEN, path));

const CAMERA = ["-GPSLatitude=48.8566", "-GPSLatitudeRef=N", "-GPSLongitude=2.3522", "-GPSLongitudeRef=E", "-Make=Testeur", "-Model=Boîtier X",
  "-Orientation#=6", "-XMP-dc:Creator=Alice"];

test("a tagged photo carried into PNG and WebP: erase and edit keep the Orientation and the pixels, drop the GPS", () => {
  const jpeg = at("camera.jpg");
  run("convert", "-size", "48x32", "gradient:#c03020-#2030c0", jpeg);
  run("exiftool", "-q", "-overwrite_original", ...CAMERA, jpeg);
  const alpha = at("alpha.png");
  run("convert", "-size", "48x32", "gradient:#ff000080-#0000ffff", alpha);
  const png = at("camera.png");
  run("convert", jpeg, "-strip", png);
  run("cwebp", "-quiet", "-q", "80", png, "-o", at("lossy.webp"));
  run("cwebp", "-quiet", "-lossless", "-exact", alpha, "-o", at("lossless.webp"));
  // The JPEG's own tags, GPS and Orientation included, copied by exiftool into each container.
  for (const name of ["camera.png", "lossy.webp", "lossless.webp"]) run("exiftool", "-q", "-overwrite_original", "-tagsFromFile", jpeg, "-all:all", at(name));
  const rows = [
    ["camera.png", "png", (path) => assert.match(passes("pngcheck", "-v", path), /No errors detected/)],
    ["lossy.webp", "webp", (path) => assert.doesNotMatch(passes("webpinfo", path), /Errors detected|Failed/)],
    ["lossless.webp", "webp", (path) => assert.doesNotMatch(passes("webpinfo", path), /Errors detected|Failed/)],
  ];
  for (const [name, kind, validate] of rows) {
    const bytes = readFileSync(at(name));
    const info = inspectFileBytes(bytes, name);
    assert.deepEqual([info.kind, info.meta.make, info.meta.model, info.meta.gpsLat, info.meta.gpsLon, info.orientation],
      [kind, "Testeur", "Boîtier X", "48.856600", "2.352200", 6], name);
    const erased = save(`erased-${name}`, transformFileBytes(bytes, info, "clean"));
    const edited = save(`edited-${name}`, transformFileBytes(bytes, info, "edit", { ...info.meta, artist: "Zoé", gpsLat: "-33.8688", gpsLon: "151.2093" }));
    for (const out of [erased, edited]) {
      validate(out);
      assert.equal(rgba(out), rgba(at(name)), out);
    }
    const e = tags(erased);
    assert.deepEqual(Object.keys(e).filter((k) => /GPS|Make|Model|Creator|XMP/.test(k) || k === "ExifTool:Warning"), [], name);
    assert.equal(e["IFD0:Orientation"], 6, name);
    const d = tags(edited);
    assert.deepEqual([d["IFD0:Make"], d["IFD0:Model"], d["IFD0:Artist"], d["IFD0:Orientation"], d["ExifTool:Warning"]], ["Testeur", "Boîtier X", "Zoé", 6, undefined], name);
    assert.deepEqual([d["GPS:GPSLatitudeRef"], d["GPS:GPSLongitudeRef"]], ["S", "E"], name);
    assert.ok(Math.abs(d["GPS:GPSLatitude"] - 33.8688) < 1e-4 && Math.abs(d["GPS:GPSLongitude"] - 151.2093) < 1e-4, name);
    assert.equal(Object.keys(d).filter((k) => k.startsWith("XMP")).length, 0, name);
  }
});

/** An ID3v1 tag: "TAG", then the Latin-1 texts in their fixed widths, NUL-padded. */
function id3v1({ title = "", artist = "", album = "", year = "", comment = "" }) {
  const tag = Buffer.alloc(128);
  tag.write("TAG", 0, "latin1");
  for (const [text, offset, width] of [[title, 3, 30], [artist, 33, 30], [album, 63, 30], [year, 93, 4], [comment, 97, 28]]) {
    tag.write(text.slice(0, width), offset, "latin1");
  }
  tag[127] = 255;
  return tag;
}

test("MP3 with ID3v1 only, ID3v2 only and both: erased to the bare audio, edited to one ID3v2.3 tag with a new cover", () => {
  const plain = at("plain.mp3");
  run("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=330:duration=0.4", "-id3v2_version", "0", "-write_xing", "0", "-y", plain);
  const audio = readFileSync(plain);
  const v2 = at("v2.mp3");
  run("ffmpeg", "-v", "error", "-i", plain, "-c", "copy", "-id3v2_version", "4", "-write_xing", "0", "-metadata", "title=Été", "-metadata", "artist=Bob",
    "-metadata", "genre=Jazz", "-y", v2);
  const v1Tag = id3v1({ title: "Café", artist: "Ana", album: "Vieux disque", year: "1999", comment: "note v1" });
  const rows = [
    ["v1-only.mp3", Buffer.concat([audio, v1Tag]), { title: "Café", artist: "Ana", album: "Vieux disque", year: "1999", comment: "note v1", genre: "" }, true],
    ["v2-only.mp3", readFileSync(v2), { title: "Été", artist: "Bob", album: "", year: "", comment: "", genre: "Jazz" }, false],
    // The ID3v2 values come first; the ID3v1 tag only fills what the ID3v2 tag left empty.
    ["both.mp3", Buffer.concat([readFileSync(v2), v1Tag]), { title: "Été", artist: "Bob", album: "Vieux disque", year: "1999", comment: "note v1", genre: "Jazz" }, true],
  ];
  const cover = at("new-cover.png");
  run("convert", "-size", "8x8", "xc:#0a6", cover);
  const coverBytes = readFileSync(cover);
  const sound = (path) => run("ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "md5", "-");
  const reference = sound(plain);
  for (const [name, bytes, expected, withV1] of rows) {
    const path = save(name, bytes);
    const info = inspectFileBytes(bytes, name);
    const found = Object.fromEntries(Object.keys(expected).map((k) => [k, info.meta[k]]));
    assert.deepEqual(found, expected, name);
    assert.equal(info.extras.includes("ID3v1"), withV1, name);
    assert.equal(sound(path), reference, name);

    const erased = transformFileBytes(bytes, info, "clean");
    assert.equal(md5(erased), md5(audio), name);
    const erasedPath = save(`erased-${name}`, erased);
    assert.deepEqual([mutagen(erasedPath).tags, mutagen(erasedPath).seconds], [null, mutagen(plain).seconds], name);

    const meta = { ...info.meta, title: "Nouveau titre ✓", album: "Album 2", comment: "à lire" };
    const editedPath = save(`edited-${name}`, transformFileBytes(bytes, info, "edit", meta, { mime: "image/png", bytes: new Uint8Array(coverBytes) }));
    passes("ffmpeg", "-v", "error", "-i", editedPath, "-f", "null", "-");
    assert.equal(sound(editedPath), reference, name);
    const m = mutagen(editedPath);
    assert.deepEqual(m.version, [2, 3, 0], name);
    assert.deepEqual([m.tags.TIT2, m.tags.TALB, m.tags.TPE1?.text], [{ text: ["Nouveau titre ✓"], encoding: 1 }, { text: ["Album 2"], encoding: 1 }, [expected.artist]], name);
    assert.deepEqual(m.tags.COMM, { text: ["à lire"], encoding: 1 }, name);
    assert.deepEqual(m.tags.APIC, { mime: "image/png", type: 3, md5: md5(coverBytes) }, name);
    const t = tags(editedPath);
    assert.deepEqual([t["ID3v2_3:Title"], Object.keys(t).filter((k) => k.startsWith("ID3v1") || k === "ExifTool:Warning")], ["Nouveau titre ✓", []], name);
  }
});

test("a seeded fuzz of 10,000 mutations of each fixture above never throws and never grows the file much", () => {
  let seed = 31;
  const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
  for (const name of ["camera.png", "lossy.webp", "lossless.webp", "v1-only.mp3", "v2-only.mp3"]) {
    const original = readFileSync(at(name));
    const deadline = Date.now() + 6000;
    for (let i = 0; i < 10000 && Date.now() < deadline; i += 1) {
      const bytes = Uint8Array.from(original.subarray(0, Math.max(4, Math.floor(original.length * (random() < 0.2 ? random() : 1)))));
      // Half of the mutations fall in the first kilobyte, where the headers and tags are; the
      // ID3v1 tag is at the end of the file.
      const span = random() < 0.5 ? Math.min(bytes.length, 1024) : bytes.length;
      for (let k = 0, n = 1 + Math.floor(random() * 8); k < n; k += 1) bytes[Math.floor(random() * span)] = Math.floor(random() * 256);
      const info = inspectFileBytes(bytes, name);
      for (const mode of ["clean", "edit"]) {
        const out = transformFileBytes(bytes, info, mode, { title: "t", gpsLat: "1", gpsLon: "2" }, info.cover);
        assert.ok(out.length <= bytes.length + 4096, `${name}: ${out.length} bytes for ${bytes.length}`);
      }
    }
  }
});
