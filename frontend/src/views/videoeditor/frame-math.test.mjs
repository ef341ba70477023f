import { test } from "node:test";
import assert from "node:assert/strict";
import {
  LUT_PRESETS, beatMarkers, clipAlpha, clipFilter, effectState, karaokeWordIndex, keyBuffer, keyframeValues, textSizePx,
  transitionState,
} from "./frame-math.js";
import { clipsToDraw, drawFrame } from "./draw-frame.js";

const near = (actual, expected, message) => assert.ok(Math.abs(actual - expected) < 1e-9, `${message}: ${actual} ≠ ${expected}`);

test("transitions at several p, neutral at and after the duration", () => {
  const W = 1000;
  const e = (p) => 1 - (1 - p) ** 3;
  const cases = [
    ["crossfade", 0.5, { alpha: e(0.5) }],
    ["fadeBlack", 0.2, { alpha: 0 }],
    ["fadeBlack", 0.75, { alpha: 0.5 }],
    ["slideLeft", 0.5, { x: (1 - e(0.5)) * W }],
    ["slideRight", 0, { x: -W }],
    ["zoomIn", 0.25, { scale: 0.45 + 0.55 * e(0.25), alpha: 0.35 }],
    ["zoomIn", 0.9, { scale: 0.45 + 0.55 * e(0.9), alpha: 1 }],
    ["wipeRight", 0.5, { wipe: e(0.5) }],
    ["flash", 0.5, { flash: 0.85 }],
    ["glitch", 0.1, { glitch: Math.round((1 - e(0.1)) * 28 * Math.sin(3)) }],
    ["none", 0.5, {}],
  ];
  for (const [kind, p, expected] of cases) {
    const state = transitionState(kind, p * 2, 2, W);
    for (const [key, value] of Object.entries({ alpha: 1, x: 0, y: 0, scale: 1, flash: 0, wipe: 1, glitch: 0, ...expected })) {
      near(state[key], value, `${kind} p=${p} ${key}`);
    }
  }
  for (const kind of ["crossfade", "fadeBlack", "slideLeft", "zoomIn", "wipeRight", "flash", "glitch"]) {
    assert.deepEqual(transitionState(kind, 2, 2, W), { alpha: 1, x: 0, y: 0, scale: 1, flash: 0, wipe: 1, glitch: 0 }, kind);
    assert.equal(transitionState(kind, 0.1, 0, W).alpha, 1, `${kind} with no duration`);
  }
});

test("effects by absolute time", () => {
  const t = 0.3;
  assert.deepEqual(effectState("shake", t), { dx: Math.round(10 * Math.sin(29 * t)), dy: Math.round(7 * Math.cos(37 * t)),
    scale: 1.05, scanLines: false, cinemaBars: false, glitch: 0 });
  near(effectState("pulse", 0.25).scale, 1.08, "pulse at its peak");
  near(effectState("pulse", 0.5).scale, 1, "pulse at rest");
  assert.equal(effectState("vhs", t).scanLines, true);
  assert.equal(effectState("vhs", t).dx, Math.round(2 * Math.sin(14 * t)));
  assert.equal(effectState("cineBars", t).cinemaBars, true);
  const on = 0.08; // sin(19 × 0.08) ≈ 0.9987 > 0.78
  assert.equal(effectState("glitchLoop", on).glitch, Math.round(18 * Math.sin(83 * on)));
  assert.equal(effectState("glitchLoop", 0).glitch, 0);
  assert.deepEqual(effectState("none", t), effectState("unknown", t));
});

test("alpha: opacity, transition factor, fades, clamped", () => {
  const cases = [
    [{ durationSec: 4 }, 1, 100, 1, 1],
    [{ durationSec: 4, fadeInSec: 1 }, 0.25, 100, 1, 0.25],
    [{ durationSec: 4, fadeOutSec: 2 }, 3.5, 100, 1, 0.25],
    [{ durationSec: 4, fadeInSec: 1, fadeOutSec: 1 }, 0.5, 50, 0.5, 0.125],
    [{ durationSec: 4, fadeOutSec: 1 }, 4.5, 100, 1, 0],
    [{ durationSec: 4 }, 1, 180, 1, 1],
    [{ durationSec: 4 }, 1, -20, 1, 0],
  ];
  for (const [clip, u, opacity, factor, expected] of cases) near(clipAlpha(clip, u, opacity, factor), expected, JSON.stringify(clip));
});

test("keyframes: none, one, two eased by smoothstep, a missing value", () => {
  const base = { x: 10, y: 20, scale: 100, rotation: 0, opacity: 100 };
  assert.deepEqual(keyframeValues([], 1, base), base);
  assert.deepEqual(keyframeValues(undefined, 1, base), base);
  const one = [{ timeOffsetSec: 1, x: 50, y: 60, scale: 150, rotation: 30, opacity: 40 }];
  for (const u of [0, 1, 3]) assert.deepEqual(keyframeValues(one, u, base), { x: 50, y: 60, scale: 150, rotation: 30, opacity: 40 });
  const two = [{ timeOffsetSec: 2, x: 100, y: 0, scale: 200, rotation: 90, opacity: 0 },
    { timeOffsetSec: 0, x: 0, y: 0, scale: 100, rotation: 0, opacity: 100 }];
  const quarter = keyframeValues(two, 0.5, base); // l = 0.25, f = 0.15625
  near(quarter.x, 15.625, "x");
  near(quarter.scale, 115.625, "scale");
  near(quarter.opacity, 84.375, "opacity");
  assert.equal(keyframeValues(two, 1, base).x, 50);
  const missing = [{ timeOffsetSec: 0, x: 0 }, { timeOffsetSec: 1, x: 10, rotation: 45 }];
  const mid = keyframeValues(missing, 0.5, base);
  assert.equal(mid.y, 20);
  assert.equal(mid.rotation, 22.5);
  assert.equal(mid.x, 5);
});

test("karaoke: the word by share of the duration, at least 0.2 s long", () => {
  const cases = [[3, 0, 3, 0], [3, 0.99, 3, 0], [3, 1, 3, 1], [3, 1.99, 3, 1], [3, 2, 3, 2], [3, 3, 3, 2], [3, 9, 3, 2],
    [1, 0.5, 3, 0], [4, 0.1, 0.1, 2], [0, 1, 3, -1]];
  for (const [n, u, duration, index] of cases) assert.equal(karaokeWordIndex(n, u, duration), index, `${n} ${u} ${duration}`);
});

test("beat markers: local maxima over the threshold, 0.32 s apart, rounded", () => {
  const peaks = [0.1, 0.9, 0.1, 0.8, 0.1, 0.1, 0.1, 0.7, 0.7, 0.1];
  // mean 0.37 → threshold 0.5106; candidates at i = 1, 3, 7, 8 of n = 10 over 4 s.
  assert.deepEqual(beatMarkers(peaks, 4), [0.4, 1.2, 2.8, 3.2]);
  // Over 1 s the candidates 0.1, 0.3, 0.7, 0.8 keep only those 0.32 s after the last kept.
  assert.deepEqual(beatMarkers(peaks, 1), [0.1, 0.7]);
  assert.deepEqual(beatMarkers(new Array(20).fill(0.5), 10), []);
  assert.deepEqual(beatMarkers([], 10), []);
  assert.deepEqual(beatMarkers(peaks, 0), []);
  assert.deepEqual(beatMarkers(peaks, -1), []);
  // The first and last peaks are never candidates; a low mean keeps the 0.25 floor.
  assert.deepEqual(beatMarkers([0.05, 0.05, 0.26, 0.05, 0.05], 5), [2]);
  assert.deepEqual(beatMarkers([0.9, 0.1, 0.1, 0.1, 0.95], 5), []);
});

test("green-screen keying: transparent inside r, a ramp to 1.25 r, untouched beyond", () => {
  const tolerance = 42; // r = 109.2, outer 136.5
  const pixel = (r, g, b) => new Uint8ClampedArray([r, g, b, 255]);
  assert.equal(keyBuffer(pixel(0, 255, 0), { color: "#00ff00", tolerance })[3], 0);
  assert.equal(keyBuffer(pixel(0, 255 - 109, 0), { color: "#00ff00", tolerance })[3], 0);
  assert.equal(keyBuffer(pixel(0, 255 - 120, 0), { color: "#0f0", tolerance })[3], Math.round(255 * (120 - 109.2) / 27.3));
  assert.equal(keyBuffer(pixel(0, 255 - 137, 0), { color: "#00ff00", tolerance })[3], 255);
  assert.equal(keyBuffer(pixel(255, 0, 255), {})[3], 255);
  // The inner radius never drops below 15 and the tolerance is held to 10–90.
  assert.equal(keyBuffer(pixel(0, 255 - 25, 0), { color: "#00ff00", tolerance: 1 })[3], 0);
  assert.equal(keyBuffer(pixel(0, 255 - 30, 0), { color: "#00ff00", tolerance: 1 })[3], Math.round(255 * (30 - 26) / 6.5));
});

test("text size per frame height, filters with presets", () => {
  const cases = [[54, 720, 54], [54, 1080, 81], [48, 1920, 128], [undefined, 360, 27], [50, 820, 57]];
  for (const [size, height, px] of cases) assert.equal(textSizePx(size, height), px);
  assert.equal(clipFilter({}), "brightness(100%) contrast(100%) saturate(100%)");
  assert.equal(clipFilter({ brightness: 120, contrast: 80, saturate: 0, lutPreset: "noir" }),
    "brightness(120%) contrast(80%) saturate(0%) grayscale(100%) contrast(135%) brightness(102%)");
  assert.equal(LUT_PRESETS.length, 8);
});

/** A 2D context that records the calls the frame makes. */
function recordingContext() {
  const calls = [];
  const state = { globalAlpha: 1, filter: "none", font: "", fillStyle: "", textAlign: "", textBaseline: "" };
  const ctx = new Proxy(state, {
    get(target, key) {
      if (key in target) return target[key];
      if (key === "measureText") return (text) => ({ width: text.length * 10 });
      return (...args) => calls.push([key, ...args, { alpha: target.globalAlpha, filter: target.filter, font: target.font }]);
    },
    set(target, key, value) { target[key] = value; return true; },
  });
  return { ctx, calls };
}

test("frame: tracks in order, hidden tracks, audio and videos without data skipped", () => {
  const clips = [
    { id: "t", track: "text", mediaType: "text", startSec: 0, durationSec: 5, text: "Bonjour", subtitleStyle: "classic" },
    { id: "v2", track: "video2", mediaType: "image", startSec: 0, durationSec: 5 },
    { id: "a", track: "audio", mediaType: "audio", startSec: 0, durationSec: 5 },
    { id: "v1", track: "video1", mediaType: "video", startSec: 0, durationSec: 5 },
    { id: "late", track: "video1", mediaType: "video", startSec: 6, durationSec: 5 },
    { id: "nodata", track: "video1", mediaType: "video", startSec: 0, durationSec: 5 },
  ];
  assert.deepEqual(clipsToDraw(clips, {}, 2).map((c) => c.id), ["v1", "nodata", "v2", "t"]);
  assert.deepEqual(clipsToDraw(clips, { video2: true, text: true }, 2).map((c) => c.id), ["v1", "nodata"]);
  const { ctx, calls } = recordingContext();
  const pictures = { v1: { source: "V1", width: 640, height: 360 }, v2: { source: "V2", width: 0, height: 0 } };
  drawFrame(ctx, { width: 1280, height: 720, clips, hidden: {}, t: 2, pictureOf: (clip) => pictures[clip.id] ?? null });
  const images = calls.filter((call) => call[0] === "drawImage").map((call) => call.slice(1, 6));
  assert.deepEqual(images, [["V1", -640, -360, 1280, 720], ["V2", -640, -360, 1280, 720]]);
  const text = calls.find((call) => call[0] === "fillText");
  assert.deepEqual(text.slice(1, 4), ["Bonjour", 640, 0.84 * 720]);
  assert.equal(text[4].font, '900 54px "Segoe UI", system-ui, sans-serif');
});

test("frame: transform order wipe, translate, rotate, mirror, mask; overlays after the clip", () => {
  const clip = { id: "v", track: "video1", mediaType: "video", startSec: 0, durationSec: 4, xOffset: 10, yOffset: -5,
    rotationDeg: 90, mirrorH: true, maskKind: "circle", transitionIn: "wipeRight", transitionDurSec: 1, vfxKind: "cineBars",
    opacity: 50, brightness: 110 };
  const { ctx, calls } = recordingContext();
  drawFrame(ctx, { width: 100, height: 100, clips: [clip], hidden: {}, t: 0.5, pictureOf: () => ({ source: "P", width: 100, height: 100 }) });
  const names = calls.map((call) => call[0]).filter((name) => ["rect", "clip", "translate", "rotate", "scale", "arc", "drawImage"].includes(name));
  assert.deepEqual(names, ["rect", "clip", "translate", "rotate", "scale", "arc", "clip", "drawImage"]);
  const draw = calls.find((call) => call[0] === "drawImage");
  assert.equal(draw[6].alpha, 0.5);
  assert.equal(draw[6].filter, "brightness(110%) contrast(100%) saturate(100%)");
  assert.deepEqual(calls.find((call) => call[0] === "translate").slice(1, 3), [60, 45]);
  assert.deepEqual(calls.find((call) => call[0] === "scale").slice(1, 3), [-1, 1]);
  const bars = calls.filter((call) => call[0] === "fillRect").slice(1).map((call) => call.slice(1, 5));
  assert.deepEqual(bars, [[0, 0, 100, 11], [0, 89, 100, 11]]);
});

test("frame: karaoke measures and draws with one font; the current word on its box", () => {
  const clip = { id: "k", track: "text", mediaType: "text", startSec: 0, durationSec: 3, text: "un deux trois",
    subtitleStyle: "karaoke", fontSize: 54 };
  const { ctx, calls } = recordingContext();
  drawFrame(ctx, { width: 1280, height: 720, clips: [clip], hidden: {}, t: 1.5, pictureOf: () => null });
  const box = calls.find((call) => call[0] === "fillRect" && call[1] !== 0);
  // Whole text 13 × 10 = 130 px from 640 − 65 = 575; "deux" after "un" and a space at 575 + 20 + 10.
  assert.deepEqual(box.slice(1, 5), [605 - 4, 0.84 * 720 - 0.62 * 54, 46, 1.24 * 54]);
  const filled = calls.filter((call) => call[0] === "fillText").map((call) => [call[1], call[2]]);
  assert.deepEqual(filled, [["un", 575], ["deux", 605], ["trois", 655]]);
  for (const call of calls.filter((c) => c[0] === "fillText" || c[0] === "strokeText")) {
    assert.equal(call[4].font, '900 54px "Segoe UI", system-ui, sans-serif');
  }
});
