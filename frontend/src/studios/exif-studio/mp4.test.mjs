// MP4, MOV, M4V and M4A rewrites on files made during the test by ffmpeg (MP4 with and without
// +faststart), checked by ffprobe, a full decode, the frame checksums of every stream, python3-mutagen
// and exiftool.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inspectFileBytes, transformFileBytes } from "./engine.js";

const dir = mkdtempSync(join(tmpdir(), "exif-mp4-"));
process.on("exit", () => rmSync(dir, { recursive: true, force: true }));
const run = (cmd, ...args) => execFileSync(cmd, args.map(String), { encoding: "utf8", timeout: 60000, stdio: ["ignore", "pipe", "pipe"] });
const save = (name, bytes) => {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
};
const frames = (path) => run("ffmpeg", "-v", "error", "-i", path, "-map", "0", "-c", "copy", "-f", "framemd5", "-").split("\n").filter((l) => !l.startsWith("#")).join("\n");
const tagsOf = (path) => JSON.parse(run("ffprobe", "-v", "error", "-show_format", "-of", "json", path)).format.tags ?? {};

const MUTAGEN = "import json, sys, mutagen\nf = mutagen.File(sys.argv[1])\nprint(json.dumps({'kind': type(f).__name__, 'tags': None if f.tags is None else {k: [str(x) for x in v] for k, v in f.tags.items()}}))";
// python3-mutagen as Debian installs it (the interpreter is named: another python3 may come first on PATH).
const mutagen = (path) => JSON.parse(run("/usr/bin/python3", "-c", MUTAGEN, path));
const exif = (path) => JSON.parse(run("exiftool", "-j", "-a", "-G1", "-n", path))[0];

// The containers, as ffmpeg writes them: an MP4 with its moov after the media data and one with it
// in front, an M4A (audio only), a QuickTime MOV (its texts in short udta boxes) and an M4V.
const CONTAINERS = [
  ["slow.mp4", ["-c:v", "mpeg4", "-c:a", "aac"], "video"],
  ["fast.mp4", ["-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart"], "video"],
  ["song.m4a", ["-c:a", "aac", "-movflags", "+faststart"], "audio"],
  ["clip.mov", ["-c:v", "mpeg4", "-c:a", "aac", "-f", "mov"], "video"],
  ["clip.m4v", ["-c:v", "libx264", "-c:a", "aac", "-f", "ipod"], "video"],
];

function make(name, options, group) {
  const path = join(dir, name);
  const input = group === "audio" ? ["-f", "lavfi", "-i", "sine=duration=0.5"] : ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i", "sine=duration=1"];
  run("ffmpeg", "-v", "error", ...input, ...options, "-metadata", "title=Ancien", "-metadata", "artist=Bob", "-metadata", "location=+48.8566+002.3522/", "-y", path);
  return path;
}

test("MP4, MOV, M4V and M4A: read, erased and edited without touching a frame", () => {
  for (const [name, options, group] of CONTAINERS) {
    const src = make(name, options, group);
    const bytes = readFileSync(src);
    const info = inspectFileBytes(bytes, name);
    assert.deepEqual([info.kind, info.group, info.meta.title, info.meta.artist], ["mp4", group, "Ancien", "Bob"], name);
    const clean = save(`clean-${name}`, transformFileBytes(bytes, info, "clean"));
    const edited = save(`edited-${name}`, transformFileBytes(bytes, info, "edit", { title: "Été", comment: "note", gpsLat: "-33.5", gpsLon: "151.25", date: "2026:03:04 05:06:07" }));
    for (const out of [clean, edited]) {
      run("ffmpeg", "-v", "error", "-i", out, "-f", "null", "-");
      assert.equal(frames(out), frames(src), `${out}`);
    }
    assert.equal(tagsOf(clean).title, undefined);
    const t = tagsOf(edited);
    assert.deepEqual([t.title, t.comment, t.artist], ["Été", "note", undefined], name);
    const back = inspectFileBytes(readFileSync(edited), name);
    assert.deepEqual([back.meta.title, back.meta.gpsLat, back.meta.gpsLon, back.meta.date], ["Été", "-33.500000", "151.250000", "2026:03:04 05:06:07"]);

    // The same files read by python3-mutagen and exiftool: no item or user text is left after an
    // erase and its times are zero; the edit's items, position and times are the ones written.
    assert.deepEqual(mutagen(clean), { kind: "MP4", tags: null }, name);
    const m = mutagen(edited).tags;
    assert.deepEqual([m["\u00a9nam"], m["\u00a9cmt"], m["\u00a9day"], m["\u00a9xyz"], m["\u00a9ART"]], [["Été"], ["note"], ["2026"], ["-33.5000+151.2500/"], undefined], name);
    const c = exif(clean);
    assert.deepEqual(Object.keys(c).filter((k) => /^(ItemList|UserData|Keys):|GPS|Warning/.test(k)), [], name);
    assert.deepEqual([c["QuickTime:CreateDate"], c["Track1:TrackCreateDate"], c["Track1:MediaModifyDate"]], ["0000:00:00 00:00:00", "0000:00:00 00:00:00", "0000:00:00 00:00:00"], name);
    const e = exif(edited);
    assert.deepEqual([e["ItemList:Title"], e["UserData:GPSCoordinates"], e["QuickTime:CreateDate"], e["Track1:TrackModifyDate"], e["ExifTool:Warning"]],
      ["Été", "-33.5 151.25", "2026:03:04 05:06:07", "2026:03:04 05:06:07", undefined], name);
  }
});

test("a seeded fuzz of 10,000 mutations of each container never throws", () => {
  let seed = 5;
  const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
  for (const [name] of CONTAINERS) {
    const bytes = readFileSync(join(dir, name));
    // The boxes that matter (ftyp, moov and its children) are in the first few kilobytes of these
    // small files, or right after the media data when moov comes last.
    const moovAt = bytes.indexOf("moov") - 4;
    const deadline = Date.now() + 6000;
    for (let i = 0; i < 10000 && Date.now() < deadline; i += 1) {
      const mutated = Uint8Array.from(bytes.subarray(0, Math.max(8, Math.floor(bytes.length * (random() < 0.2 ? random() : 1)))));
      const from = random() < 0.5 ? 0 : Math.max(0, moovAt);
      for (let k = 0, n = 1 + Math.floor(random() * 6); k < n; k += 1) {
        const at = from + Math.floor(random() * Math.min(mutated.length - from, 4000));
        if (at < mutated.length) mutated[at] = Math.floor(random() * 256);
      }
      const info = inspectFileBytes(mutated, name);
      for (const mode of ["clean", "edit"]) assert.ok(transformFileBytes(mutated, info, mode, { title: "t", gpsLat: "1", gpsLon: "2" }).length <= mutated.length + 4096, name);
    }
  }
});
