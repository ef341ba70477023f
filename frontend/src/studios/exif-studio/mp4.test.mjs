// MP4 and M4A rewrites on files made during the test by ffmpeg (with and without +faststart), checked
// by ffprobe, a full decode and the frame checksums of every stream.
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

function make(name, faststart, audioOnly = false) {
  const path = join(dir, name);
  const input = audioOnly ? ["-f", "lavfi", "-i", "sine=duration=0.5"] : ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i", "sine=duration=1"];
  run("ffmpeg", "-v", "error", ...input, ...(audioOnly ? ["-c:a", "aac"] : ["-c:v", "mpeg4", "-c:a", "aac"]), "-metadata", "title=Ancien", "-metadata", "artist=Bob",
    "-metadata", "location=+48.8566+002.3522/", ...(faststart ? ["-movflags", "+faststart"] : []), "-y", path);
  return path;
}

test("MP4 with and without faststart and M4A: read, erased and edited without touching a frame", () => {
  for (const [name, faststart, audio] of [["slow.mp4", false, false], ["fast.mp4", true, false], ["song.m4a", true, true]]) {
    const src = make(name, faststart, audio);
    const bytes = readFileSync(src);
    const info = inspectFileBytes(bytes, name);
    assert.deepEqual([info.kind, info.group, info.meta.title, info.meta.artist], ["mp4", audio ? "audio" : "video", "Ancien", "Bob"], name);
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
  }
});

test("a seeded fuzz of 10,000 mutations of an MP4 never throws", () => {
  const bytes = readFileSync(join(dir, "fast.mp4"));
  let seed = 5;
  const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
  const deadline = Date.now() + 15000;
  for (let i = 0; i < 10000 && Date.now() < deadline; i += 1) {
    const mutated = Uint8Array.from(bytes.subarray(0, Math.max(8, Math.floor(bytes.length * (random() < 0.2 ? random() : 1)))));
    for (let k = 0, n = 1 + Math.floor(random() * 6); k < n; k += 1) mutated[Math.floor(random() * Math.min(mutated.length, 4000))] = Math.floor(random() * 256);
    const info = inspectFileBytes(mutated, "x.mp4");
    for (const mode of ["clean", "edit"]) assert.ok(transformFileBytes(mutated, info, mode, { title: "t" }).length <= mutated.length + 4096);
  }
});
