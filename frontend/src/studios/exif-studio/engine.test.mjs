// The metadata engine on JPEG and PNG files made during the test by ImageMagick and exiftool, read
// back by exiftool, jpeginfo and pngcheck; and a seeded fuzz of mutated files.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildTiffExif, inspectFileBytes, parseTiffExif, transformFileBytes } from "./engine.js";
import { crc32 } from "./photo-formats.js";

const dir = mkdtempSync(join(tmpdir(), "exif-engine-"));
process.on("exit", () => rmSync(dir, { recursive: true, force: true }));
const run = (cmd, ...args) => execFileSync(cmd, args.map(String), { encoding: "utf8", timeout: 60000 });
const tags = (path) => JSON.parse(run("exiftool", "-j", "-a", "-G1", "-n", path))[0];
const pixels = (path) => run("convert", path, "-depth", "8", "rgba:-").length > 0 && execFileSync("convert", [path, "-depth", "8", "rgba:-"]).toString("hex");

function fixture(name, ...exif) {
  const path = join(dir, name);
  run("convert", "-size", "64x48", "gradient:#c03020-#2030c0", path);
  run("exiftool", "-q", "-overwrite_original", ...exif, path);
  return path;
}

const PRIVATE = ["-GPSLatitude=48.8566", "-GPSLatitudeRef=N", "-GPSLongitude=2.3522", "-GPSLongitudeRef=E", "-Model=Boîtier <b>X</b>",
  "-Make=Testeur", "-Artist=Alice", "-Orientation#=6", "-XMP-dc:Creator=Alice", "-Comment=secret"];

function save(name, bytes) {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
}

test("buildTiffExif lays out IFD0, EXIF and GPS with the coordinates as rationals", () => {
  assert.equal(buildTiffExif({}), null);
  const tiff = buildTiffExif({ make: "Cam", date: "2026:01:02 03:04:05", comment: "Hé", gpsLat: "48,8566", gpsLon: "2.3522" });
  assert.deepEqual([...tiff.subarray(0, 8)], [0x49, 0x49, 42, 0, 8, 0, 0, 0]);
  const back = parseTiffExif(tiff, 0);
  assert.deepEqual([back.make, back.date, back.comment, back.gpsLat, back.gpsLon], ["Cam", "2026:01:02 03:04:05", "Hé", "48.856600", "2.352200"]);
  const path = save("built.jpg", transformFileBytes(readFileSync(fixture("plain.jpg")), inspectFileBytes(readFileSync(join(dir, "plain.jpg")), "plain.jpg"), "edit",
    { make: "Cam", gpsLat: "48,8566", gpsLon: "2.3522" }));
  const t = JSON.parse(run("exiftool", "-j", "-GPSLatitude", "-GPSLongitude", "-GPS:GPSLatitude#", path))[0];
  assert.match(t.GPSLatitude, /^48 deg 51' 23\.76" N?$/);
  assert.match(t.GPSLongitude, /^2 deg 21' 7\.92" E?$/);
  assert.equal(parseTiffExif(buildTiffExif({ gpsLat: "95", gpsLon: "2" }) ?? new Uint8Array(0), 0).gpsLat, "");
});

test("JPEG: inspection, erase and edit keep the picture, the orientation and the colour segments", () => {
  const src = fixture("private.jpg", ...PRIVATE);
  const bytes = readFileSync(src);
  const info = inspectFileBytes(bytes, "private.jpg", "image/jpeg");
  assert.deepEqual([info.kind, info.meta.make, info.meta.model, info.meta.artist, info.meta.gpsLat, info.meta.gpsLon, info.orientation],
    ["jpeg", "Testeur", "Boîtier <b>X</b>", "Alice", "48.856600", "2.352200", 6]);
  assert.ok(info.extras.includes("XMP Adobe"));
  const clean = save("clean.jpg", transformFileBytes(bytes, info, "clean"));
  const t = tags(clean);
  assert.deepEqual(Object.keys(t).filter((k) => /GPS|Model|Make|Artist|XMP|Comment/.test(k)), []);
  assert.equal(t["IFD0:Orientation"], 6);
  assert.equal(pixels(clean), pixels(src));
  const edited = save("edited.jpg", transformFileBytes(bytes, info, "edit", { ...info.meta, gpsLat: "", gpsLon: "", model: "Nouveau" }));
  const e = tags(edited);
  assert.deepEqual([e["IFD0:Model"], e["IFD0:Make"], e["IFD0:Orientation"], e["GPS:GPSLatitude"]], ["Nouveau", "Testeur", 6, undefined]);
  assert.equal(pixels(edited), pixels(src));
  try {
    run("jpeginfo", "-c", clean, edited);
  } catch (error) {
    assert.fail(String(error.stdout ?? error));
  }
});

/** The markers of the segments before the scan. */
function markers(out) {
  const list = [];
  for (let at = 2; at + 4 < out.length && out[at] === 0xff && out[at + 1] !== 0xda; at += 2 + ((out[at + 2] << 8) | out[at + 3])) list.push(out[at + 1]);
  return list;
}

test("JPEG: an ICC profile and the Adobe segment survive; an empty edit writes no APP1", () => {
  const src = join(dir, "cmyk.jpg");
  run("convert", "-size", "32x32", "xc:#336699", "-colorspace", "CMYK", src);
  run("exiftool", "-q", "-overwrite_original", "-Artist=Bob", src);
  const original = readFileSync(src);
  // An APP2 ICC_PROFILE segment put in front of the others (its contents are not read by the engine).
  const icc = Buffer.concat([Buffer.from([0xff, 0xe2, 0, 2 + 12 + 2 + 6]), Buffer.from("ICC_PROFILE\0", "latin1"), Buffer.from([1, 1]), Buffer.from("profil")]);
  const bytes = new Uint8Array(Buffer.concat([original.subarray(0, 2), icc, original.subarray(2)]));
  assert.ok(markers(bytes).includes(0xee) && markers(bytes).includes(0xe1));
  const info = inspectFileBytes(bytes, "cmyk.jpg");
  assert.equal(info.meta.artist, "Bob");
  const out = transformFileBytes(bytes, info, "edit", {});
  assert.deepEqual(markers(out).filter((m) => m >= 0xe1 && m <= 0xef), [0xe2, 0xee]);
  assert.ok(Buffer.from(out).includes(icc));
  assert.equal(pixels(save("cmyk-out.jpg", out)), pixels(src));
});

test("PNG: text chunks and eXIf read, rewritten with valid CRCs, pixels untouched", () => {
  const src = fixture("private.png", "-PNG:Title=Vacances", "-PNG:Author=Alice", "-PNG:Comment=secret", "-EXIF:Model=Cam", "-EXIF:Orientation#=8");
  const bytes = readFileSync(src);
  const info = inspectFileBytes(bytes, "private.png");
  assert.deepEqual([info.kind, info.meta.title, info.meta.artist, info.meta.comment, info.meta.model, info.orientation], ["png", "Vacances", "Alice", "secret", "Cam", 8]);
  const clean = save("clean.png", transformFileBytes(bytes, info, "clean"));
  const c = tags(clean);
  assert.deepEqual(Object.keys(c).filter((k) => /Title|Author|Comment|Model/.test(k)), []);
  assert.equal(c["IFD0:Orientation"], 8);
  const edited = save("edited.png", transformFileBytes(bytes, info, "edit", { title: "Été", copyright: "© A" }));
  const e = tags(edited);
  assert.deepEqual([e["PNG:Title"], e["PNG:Copyright"], e["IFD0:Copyright"]], ["Été", "© A", "© A"]);
  for (const path of [clean, edited]) {
    assert.equal(pixels(path), pixels(src));
    try {
      run("pngcheck", "-v", path);
    } catch (error) {
      assert.fail(String(error.stdout ?? error));
    }
  }
  assert.equal(crc32(new TextEncoder().encode("IEND")), 0xae426082);
});

test("a seeded fuzz of 10,000 mutations per fixture never throws and never grows the file much", () => {
  const fixtures = ["private.jpg", "private.png"].map((n) => readFileSync(join(dir, n)));
  let seed = 20261214;
  const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
  const deadline = Date.now() + 30000;
  for (const original of fixtures) {
    for (let i = 0; i < 10000 && Date.now() < deadline; i += 1) {
      const bytes = Uint8Array.from(original.subarray(0, Math.max(4, Math.floor(original.length * (random() < 0.2 ? random() : 1)))));
      for (let k = 0, n = 1 + Math.floor(random() * 8); k < n; k += 1) bytes[Math.floor(random() * bytes.length)] = Math.floor(random() * 256);
      const info = inspectFileBytes(bytes, "x");
      for (const mode of ["clean", "edit"]) {
        const out = transformFileBytes(bytes, info, mode, { title: "t", gpsLat: "1", gpsLon: "2" });
        assert.ok(out.length <= bytes.length + 4096, `output of ${out.length} bytes for ${bytes.length}`);
      }
    }
  }
});
