import { test } from "node:test";
import assert from "node:assert/strict";
import { mediaClip, mediaTypeOf, placementFor } from "./clips.js";
import { INVALID_PROJECT, looksLikeProject, nextClipCounter, readProject, writeProject } from "./project-file.js";
import { chooseVideoType, containerOf, exportFormatOf, exportRoute } from "./recording.js";
import { formatSrtTime, parseSrt, writeSrt } from "./srt.js";
import {
  keyframeTime, movedStart, placeKeyframe, silenceCut, snapTime, splitClip, timeCode, timelineLength, trimmedLeft, trimmedRight,
} from "./timeline-math.js";

test("SRT reading: CR LF, full stops, short milliseconds, bad cues dropped, blanks after the arrow", () => {
  const text = [
    "1", "00:00:01.5 --> 00:00:03,250", "Bonjour", "",
    "2", "00:00:04,000 -->  00:00:05,000 align:start", "  deux  ", "lignes  ", "",
    "3", "00:00:07,000 --> 00:00:06,000", "fin avant début", "",
    "4", "00:00:08,000 --> 00:00:09,000", "   ", "",
    "5", "01:02:03,04 --> 01:02:04,5", "longue",
  ].join("\r\n");
  assert.deepEqual(parseSrt(text), [
    { number: 1, start: 1.5, end: 3.25, text: "Bonjour" },
    { number: 2, start: 4, end: 5, text: "deux  \nlignes" },
    { number: 5, start: 3723.04, end: 3724.5, text: "longue" },
  ]);
  assert.deepEqual(parseSrt("WEBVTT\n\n00:01.000 --> 00:02.000\nvtt"), [{ number: 1, start: 1, end: 2, text: "vtt" }]);
  assert.deepEqual(parseSrt(""), []);
  assert.deepEqual(parseSrt("n'importe quoi\n\nencore"), []);
});

test("SRT writing: numbered cues, rounded and never negative times, a blank line between cues", () => {
  assert.equal(writeSrt([{ start: 1.5, end: 3.2504, text: "Bonjour" }, { start: -1, end: 3661.0006, text: "deux\nlignes" }]),
    "1\n00:00:01,500 --> 00:00:03,250\nBonjour\n\n2\n00:00:00,000 --> 01:01:01,001\ndeux\nlignes\n");
  assert.equal(formatSrtTime(59.9996), "00:01:00,000");
  const back = parseSrt(writeSrt([{ start: 0.25, end: 2, text: "aller-retour" }]));
  assert.deepEqual(back, [{ number: 1, start: 0.25, end: 2, text: "aller-retour" }]);
});

test("project reading: refusals, defaults and clamps", () => {
  for (const bad of ["", "[]", "null", "{\"format\":\"autre\",\"clips\":[]}", "{\"format\":\"velmarix-vid\",\"clips\":{}}", "{"]) {
    assert.throws(() => readProject(bad), (error) => error === INVALID_PROJECT, bad);
  }
  const now = Date.UTC(2026, 0, 2, 3, 4, 5);
  const project = readProject(JSON.stringify({ format: "velmarix-vid", width: 100, height: "720", fps: 120, playheadSec: -3,
    clips: [null, { id: "vc_9", track: "piste", mediaType: "text", startSec: -1, durationSec: 0.05, inOffsetSec: -2,
      volume: 500, speed: 0.01, opacity: -5, fadeInSec: -1, mirrorH: "oui", keyframes: "x", chromaKey: { enabled: true },
      text: "Salut", sourcePath: "" }] }), now);
  assert.deepEqual({ ...project, clips: undefined }, { format: "velmarix-vid", version: 1, id: `vid_${now}`, name: "Montage vidéo",
    width: 320, height: 720, fps: 60, savedAt: "2026-01-02T03:04:05.000Z", playheadSec: 0, clips: undefined });
  const [first, second] = project.clips;
  assert.equal(first.id, "vc_0");
  assert.equal(first.name, "Clip 1");
  assert.equal(first.mediaType, "video");
  assert.equal(first.durationSec, 5);
  assert.equal(first.subtitleStyle, "karaoke");
  assert.deepEqual(first.keyframes, []);
  assert.equal("chromaKey" in first, false);
  assert.equal("sourcePath" in first, false);
  assert.deepEqual([second.id, second.track, second.mediaType, second.startSec, second.durationSec, second.inOffsetSec],
    ["vc_9", "video1", "text", 0, 0.2, 0]);
  assert.deepEqual([second.volume, second.speed, second.opacity, second.fadeInSec, second.mirrorH],
    [200, 0.1, 0, 0, false]);
  assert.deepEqual(second.chromaKey, { enabled: true });
  assert.deepEqual([second.temperature, second.vignette, second.blurPx, second.text], [0, 0, 0, "Salut"]);
  assert.equal(readProject(JSON.stringify({ format: "velmarix-vid", clips: [], fps: 5 })).fps, 15);
});

test("project writing: key order, two-space indent, and it reads back", () => {
  const now = Date.UTC(2026, 5, 1);
  const text = writeProject({ id: "vid_1", name: "Essai", width: 1280, height: 720, fps: 30, playheadSec: 1.5,
    clips: [{ id: "vc_1", track: "video1" }] }, now);
  assert.deepEqual(Object.keys(JSON.parse(text)),
    ["format", "version", "id", "name", "width", "height", "fps", "savedAt", "playheadSec", "clips"]);
  assert.ok(text.startsWith('{\n  "format": "velmarix-vid",\n  "version": 1,\n  "id": "vid_1",'));
  assert.equal(JSON.parse(text).savedAt, "2026-06-01T00:00:00.000Z");
  assert.equal(readProject(text).clips[0].id, "vc_1");
  assert.ok(looksLikeProject(text));
  assert.ok(!looksLikeProject("velmarix-vid") && !looksLikeProject(null));
});

test("clip counter after loading: above the largest numeric suffix", () => {
  const cases = [[[], 1], [[{ id: "vc_1" }, { id: "vc_2" }], 3], [[{ id: "vc_7" }, { id: "vc_2" }], 8],
    [[{ id: "vc_a" }, { id: "x_40" }, { id: "vc_3" }], 4], [[{ id: "vc_0" }], 1]];
  for (const [clips, next] of cases) assert.equal(nextClipCounter(clips), next, JSON.stringify(clips));
});

test("moves and trims in 0.05 s steps, never before 0 nor shorter than 0.2 s", () => {
  assert.equal(movedStart(2, 0.37), 2.35);
  assert.equal(movedStart(1, -5), 0);
  assert.equal(trimmedRight(1, 2, 0.52), 2.5);
  assert.equal(trimmedRight(1, 2, -9), 0.2);
  const cases = [
    [{ startSec: 2, durationSec: 3, inOffsetSec: 1, speed: 2 }, 0.5, { startSec: 2.5, durationSec: 2.5, inOffsetSec: 2 }],
    [{ startSec: 2, durationSec: 3, inOffsetSec: 1, speed: 1 }, -5, { startSec: 0, durationSec: 5, inOffsetSec: 0 }],
    [{ startSec: 2, durationSec: 3, inOffsetSec: 0, speed: 1 }, 9, { startSec: 4.8, durationSec: 0.2, inOffsetSec: 2.8 }],
    [{ startSec: 0.3, durationSec: 0.3, inOffsetSec: 0, speed: 1 }, -1, { startSec: 0, durationSec: 0.6, inOffsetSec: 0 }],
  ];
  for (const [clip, delta, expected] of cases) {
    const result = trimmedLeft(clip, delta);
    for (const key of Object.keys(expected)) assert.ok(Math.abs(result[key] - expected[key]) < 1e-9, `${key} ${delta}`);
  }
});

test("snapping: within 10 px, targets in order playhead, 0, beats, other clips", () => {
  const clips = [{ id: "a", startSec: 5, durationSec: 2 }, { id: "self", startSec: 3.02, durationSec: 1 }];
  const base = { enabled: true, zoom: 50, playhead: 3.1, beats: [3.05], clips, exceptId: "self" };
  assert.equal(snapTime(3, base), 3.1);
  assert.equal(snapTime(3, { ...base, playhead: 9 }), 3.05);
  assert.equal(snapTime(0.15, { ...base, playhead: 9, beats: [0.1] }), 0);
  assert.equal(snapTime(6.9, { ...base, playhead: 9 }), 7);
  assert.equal(snapTime(3.5, { ...base, playhead: 9 }), 3.5);
  assert.equal(snapTime(3.02, { ...base, playhead: 9, beats: [] }), 3.02);
  assert.equal(snapTime(3, { ...base, enabled: false }), 3);
  assert.equal(movedStart(2.98, 0, (t) => snapTime(t, base)), 3.1);
});

test("split: refused within 0.1 s of an edge; the rest carries the source offset", () => {
  const clip = { id: "vc_1", name: "Plan", startSec: 2, durationSec: 4, inOffsetSec: 1, speed: 2 };
  assert.equal(splitClip(clip, 2.1, "vc_2"), null);
  assert.equal(splitClip(clip, 5.9, "vc_2"), null);
  assert.equal(splitClip(clip, 7, "vc_2"), null);
  const [left, right] = splitClip(clip, 3.26, "vc_2");
  assert.deepEqual([left.id, left.startSec, left.durationSec], ["vc_1", 2, 1.3]);
  assert.deepEqual([right.id, right.name, right.startSec, right.durationSec], ["vc_2", "Plan (2)", 3.26, 2.7]);
  assert.ok(Math.abs(right.inOffsetSec - 3.52) < 1e-9);
});

test("silence cut: copies laid end to end, at least 0.25 s, sources shifted by speed", () => {
  let n = 10;
  const nextId = () => `vc_${n++}`;
  const clip = { id: "vc_1", name: "Interview", startSec: 1.004, durationSec: 9, inOffsetSec: 0.5, speed: 2 };
  assert.equal(silenceCut(clip, [{ start_sec: 0, end_sec: 4 }], nextId), null);
  assert.equal(silenceCut(clip, [], nextId), null);
  const copies = silenceCut(clip, [{ start_sec: 0.3, end_sec: 1.456 }, { start_sec: 2, end_sec: 2.1 }, { start_sec: 3, end_sec: 4 }], nextId);
  assert.deepEqual(copies.map((c) => [c.id, c.name, c.startSec, c.durationSec, c.inOffsetSec]), [
    ["vc_10", "Interview #1", 1, 1.16, 0.5 + 0.6],
    ["vc_11", "Interview #2", 2.16, 0.25, 4.5],
    ["vc_12", "Interview #3", 2.41, 1, 6.5],
  ]);
});

test("keyframes: local time clamped, a keyframe within 0.05 s replaced", () => {
  assert.equal(keyframeTime(3.456, 2, 4), 1.46);
  assert.equal(keyframeTime(1, 2, 4), 0);
  assert.equal(keyframeTime(9, 2, 4), 4);
  let frames = placeKeyframe([], { timeOffsetSec: 1, x: 1 });
  frames = placeKeyframe(frames, { timeOffsetSec: 0.5, x: 2 });
  frames = placeKeyframe(frames, { timeOffsetSec: 1.05, x: 3 });
  assert.deepEqual(frames, [{ timeOffsetSec: 0.5, x: 2 }, { timeOffsetSec: 1.05, x: 3 }]);
  frames = placeKeyframe(frames, { timeOffsetSec: 1.11, x: 4 });
  assert.equal(frames.length, 3);
});

test("timeline length, time codes, media types and placement", () => {
  assert.equal(timelineLength([]), 10);
  assert.equal(timelineLength([{ startSec: 0, durationSec: 1 }]), 4);
  assert.equal(timelineLength([{ startSec: 3, durationSec: 4.5 }, { startSec: 0, durationSec: 1 }]), 7.5);
  assert.equal(timeCode(83.456), "01:23.46");
  assert.deepEqual(["a.MP4", "b.png", "c.flac", "d", "e.JPEG"].map(mediaTypeOf), ["video", "image", "audio", "video", "image"]);
  const clips = [];
  assert.deepEqual(placementFor("image", clips), { track: "video1", startSec: 0 });
  clips.push(mediaClip({ id: "vc_1", fileName: "a.mp4", sourcePath: "/a.mp4", mediaType: "video", track: "video1", startSec: 0 }));
  assert.equal(clips[0].name, "🎬 a.mp4");
  assert.equal(clips[0].durationSec, 6);
  assert.deepEqual(placementFor("image", clips), { track: "video2", startSec: 6 });
  assert.deepEqual(placementFor("video", clips), { track: "video1", startSec: 6 });
  assert.deepEqual(placementFor("audio", clips), { track: "audio", startSec: 0 });
});

test("recording: type order, container of what was recorded, and the export route", () => {
  assert.equal(chooseVideoType(() => true), "video/webm;codecs=vp9");
  assert.equal(chooseVideoType((t) => t === "video/webm"), "video/webm");
  assert.equal(chooseVideoType((t) => t === "video/mp4"), "video/mp4");
  assert.equal(chooseVideoType(() => { throw new Error("x"); }), "");
  assert.equal(containerOf("video/mp4; codecs=avc1.4d002a,mp4a", "video/webm"), "mp4");
  assert.equal(containerOf("", "video/webm"), "webm");
  assert.deepEqual(["/a/b.MP4", "/a/b", "/a.b/c", "/a/b.gif", "/a/b.webm"].map(exportFormatOf), ["mp4", "mp4", "mp4", "gif", "webm"]);
  assert.equal(exportRoute("webm", "webm"), "direct");
  assert.equal(exportRoute("webm", "mp4"), "encode");
  assert.equal(exportRoute("webm", "avi"), "encode");
  assert.equal(exportRoute("mp4", "webm"), "encode");
});

test("AVI fallback: sizes, stream headers, interleaved chunks with their index, frames held to the rate", async () => {
  const { framesAtRate, pcm16, writeAvi } = await import("./avi.js");
  const a = new Uint8Array([1, 2, 3]);
  const b = new Uint8Array([4, 5, 6, 7]);
  const empty = new Uint8Array(0);
  // Repeats are empty chunks, except over the last second (here 4 frames at 4 per second).
  assert.deepEqual(framesAtRate([{ t: 0.05, bytes: a }, { t: 0.5, bytes: b }], 2, 4), [a, empty, b, empty, b, b, b, b]);
  assert.deepEqual(framesAtRate([], 1, 4), []);
  assert.deepEqual([...pcm16([new Float32Array([1, -1, 0])])], [0xff, 0x7f, 0x00, 0x80, 0, 0]);
  const file = writeAvi({ width: 16, height: 8, fps: 4, frames: [a, b],
    audio: { sampleRate: 8000, channels: [new Float32Array(10), new Float32Array(10)] } });
  const view = new DataView(file.buffer);
  const text = (at) => String.fromCharCode(...file.subarray(at, at + 4));
  assert.equal(text(0), "RIFF");
  assert.equal(view.getUint32(4, true), file.length - 8);
  assert.equal(text(8), "AVI ");
  assert.equal(view.getUint32(48, true), 2); // total frames
  assert.equal(view.getUint32(56, true), 2); // streams
  const body = String.fromCharCode(...file);
  assert.ok(body.includes("vidsMJPG") && body.includes("auds"));
  const movi = body.indexOf("movi");
  const order = [...body.slice(movi).matchAll(/00dc|01wb/g)].map((m) => m[0]).slice(0, 4);
  assert.deepEqual(order, ["00dc", "01wb", "00dc", "01wb"]);
  const idx = body.indexOf("idx1");
  assert.equal(view.getUint32(idx + 4, true), 4 * 16);
  assert.equal(view.getUint32(idx + 8 + 8, true), 4); // first chunk right after "movi"
  assert.equal(file.length % 2, 0);
});
