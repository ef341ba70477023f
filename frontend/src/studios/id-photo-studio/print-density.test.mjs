import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { jpegWithDensity, pngWithDensity } from "./print-density.js";

// Pictures made by ImageMagick, as a canvas would encode them, and read back by independent tools.
const folder = mkdtempSync(join(tmpdir(), "print-density-"));
const make = (name, ...args) => {
  const path = join(folder, name);
  execFileSync("convert", ["-size", "7x5", "xc:#c03070", ...args, path]);
  return new Uint8Array(readFileSync(path));
};
const written = (name, bytes) => {
  const path = join(folder, name);
  writeFileSync(path, bytes);
  return path;
};
const exif = (path) =>
  execFileSync("exiftool", ["-s3", "-n", "-XResolution", "-YResolution", "-ResolutionUnit", "-PixelsPerUnitX", "-PixelsPerUnitY", "-PixelUnits", path], {
    encoding: "utf8",
  })
    .trim()
    .split("\n");
const pixels = (path) => execFileSync("convert", [path, "rgba:-"]);

test("PNG: a pHYs chunk of 300 dpi after IHDR, the picture unchanged, an existing chunk replaced", () => {
  const cases = [
    ["without density", make("plain.png", "-strip", "-define", "png:exclude-chunks=pHYs,date,tIME")],
    ["with 72 dpi", make("dense.png", "-units", "PixelsPerInch", "-density", "72")],
  ];
  for (const [name, source] of cases) {
    const out = written(`out-${name}.png`, pngWithDensity(source, 300));
    execFileSync("pngcheck", ["-q", out]); // every chunk's CRC and order
    assert.deepEqual(exif(out), ["11811", "11811", "1"], name);
    assert.deepEqual(pixels(out), pixels(written(`src-${name}.png`, source)), name);
    assert.equal(new TextDecoder().decode(pngWithDensity(source, 300)).split("pHYs").length, 2, `${name}: one pHYs chunk`);
  }
});

test("JPEG: the JFIF density set to 300 dpi, or a JFIF header added, the picture unchanged", () => {
  const withJfif = make("jfif.jpg", "-quality", "90");
  const withoutJfif = withJfif.slice(0, 2);
  const app0Length = (withJfif[4] << 8) | withJfif[5];
  const rest = withJfif.subarray(4 + app0Length);
  const bare = new Uint8Array(2 + rest.length);
  bare.set(withoutJfif);
  bare.set(rest, 2);
  for (const [name, source] of [["JFIF", withJfif], ["no JFIF", bare]]) {
    const out = written(`out-${name}.jpg`, jpegWithDensity(source, 300));
    assert.deepEqual(exif(out).slice(0, 3), ["300", "300", "1"], name); // 1: dots per inch
    assert.deepEqual(pixels(out), pixels(written(`src-${name}.jpg`, source)), name);
  }
});

test("bytes that are not the format come back unchanged", () => {
  const text = new TextEncoder().encode("pas une image");
  assert.equal(pngWithDensity(text, 300), text);
  assert.equal(jpegWithDensity(text, 300), text);
  assert.equal(pngWithDensity(new Uint8Array(0), 300).length, 0);
});
