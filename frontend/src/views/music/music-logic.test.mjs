import { test } from "node:test";
import assert from "node:assert/strict";
import {
  MUSIC_PRESETS, SleepTimer, abClick, abJumpDue, artistLine, autoCrossfadeDue, balanceLabel, coverMime,
  crossfadeLabel, crossfadePlan, dbLabel, displayTitle, editedInfos, graphSettings, impulseSamples, musicClock,
  nextRepeat, nextTrackIndex, previousAction, rampValue, readMeta, recordOf, repeatLabel, safeCover, spectrumBars,
  speedLabel, trackCountLabel, tracksForOpen, visibleTracks, vuLevel, wavePoints,
} from "./music-logic.js";

test("music clock: minutes not wrapped, 00:00 for junk", () => {
  const cases = [[0, "00:00"], [59.99, "00:59"], [3600, "60:00"], [6000.5, "100:00"], [-0.1, "00:00"], [NaN, "00:00"], [null, "00:00"]];
  for (const [value, label] of cases) assert.equal(musicClock(value), label, String(value));
});

test("next track for repeat and shuffle, and the previous button", () => {
  const cases = [
    [{ count: 0, index: -1, repeat: "all", shuffle: false }, null],
    [{ count: 3, index: 1, repeat: "one", shuffle: true }, 1],
    [{ count: 3, index: 0, repeat: "off", shuffle: false }, 1],
    [{ count: 3, index: 2, repeat: "off", shuffle: false }, null],
    [{ count: 3, index: 2, repeat: "all", shuffle: false }, 0],
    [{ count: 1, index: 0, repeat: "all", shuffle: true }, 0],
    [{ count: 1, index: 0, repeat: "off", shuffle: true }, null],
    [{ count: 3, index: -1, repeat: "off", shuffle: false }, 0],
  ];
  for (const [state, expected] of cases) assert.equal(nextTrackIndex(state), expected, JSON.stringify(state));
  // Shuffle never gives the current track back, even from a source that keeps proposing it.
  const draws = [0.4, 0.4, 0.9];
  assert.equal(nextTrackIndex({ count: 3, index: 1, repeat: "all", shuffle: true, random: () => draws.shift() }), 2);
  assert.equal(nextTrackIndex({ count: 2, index: 1, repeat: "all", shuffle: true, random: () => 0.7 }), 0);
  assert.deepEqual(previousAction(3.5, 3, 1), { restart: true, index: 1 });
  assert.deepEqual(previousAction(2.9, 3, 0), { restart: false, index: 2 });
  assert.deepEqual(["all", "one", "off"].map(nextRepeat).map(repeatLabel), ["🔂 1 piste", "➡️ Off", "🔁 Tous"]);
});

test("labels at their edges", () => {
  assert.deepEqual([dbLabel(0), dbLabel(1.5), dbLabel(-12), dbLabel(12)], ["0.0 dB", "+1.5 dB", "-12.0 dB", "+12.0 dB"]);
  assert.deepEqual([balanceLabel(0), balanceLabel(-35), balanceLabel(100)], ["Centre", "Gauche 35%", "Droite 100%"]);
  assert.deepEqual([speedLabel(1), speedLabel(0.5), speedLabel(1.255)], ["1.00×", "0.50×", "1.25×"]);
  assert.deepEqual([crossfadeLabel(0), crossfadeLabel(3), crossfadeLabel(12.5)], ["0 s (Gapless)", "3 s", "12.5 s"]);
  assert.deepEqual([trackCountLabel(0), trackCountLabel(1), trackCountLabel(2)], ["0 piste", "1 piste", "2 pistes"]);
  assert.equal(MUSIC_PRESETS.length, 10);
  assert.ok(MUSIC_PRESETS.every((preset) => preset.gains.length === 10));
});

test("graph settings with purist on and off", () => {
  const settings = { purist: false, preamp: 6, gains: [7, 6, 4, 2, 0, 0, 0, 1, 1, 0], balance: -40, reverb: 40,
    compressor: true, volume: 150, speed: 1.25, preservePitch: false };
  const on = graphSettings(settings);
  assert.ok(Math.abs(on.preamp - 1.9953) < 1e-4);
  assert.deepEqual(on.filters, settings.gains);
  assert.equal(on.pan, -0.4);
  assert.equal(on.wet, 0.4);
  assert.ok(Math.abs(on.dry - 0.82) < 1e-9);
  assert.equal(on.ratio, 6);
  assert.deepEqual([on.master, on.rate, on.preservePitch], [1.5, 1.25, false]);
  const purist = graphSettings({ ...settings, purist: true });
  assert.deepEqual(purist, { preamp: 1, filters: Array(10).fill(0), pan: 0, dry: 1, wet: 0, ratio: 1, master: 1.5, rate: 1.25, preservePitch: false });
  assert.equal(graphSettings({ ...settings, compressor: false, reverb: 0 }).ratio, 1);
});

test("crossfade plan: ramps, end times, the pause after the fade, the automatic start", () => {
  const smooth = crossfadePlan({ duration: 3, curve: "smooth", now: 10, currentGain: 1 });
  assert.deepEqual(smooth.outgoing, { from: 1, to: 0.0001, kind: "exponential", end: 13 });
  assert.deepEqual(smooth.incoming, { from: 0.0001, to: 1, kind: "exponential", end: 13 });
  assert.equal(smooth.pauseAfterMs, 3080);
  const linear = crossfadePlan({ duration: 2.5, curve: "linear", now: 0, currentGain: 0.8 });
  assert.deepEqual(linear.outgoing, { from: 0.8, to: 0, kind: "linear", end: 2.5 });
  assert.equal(linear.pauseAfterMs, 2580);
  assert.equal(rampValue(linear.outgoing, 0, 1.25), 0.4);
  assert.ok(Math.abs(rampValue(smooth.incoming, 10, 11.5) - 0.01) < 1e-9);
  assert.equal(rampValue(smooth.outgoing, 10, 20), 0.0001);
  const cases = [
    [{ crossfading: false, fade: 3, duration: 60, time: 57.1 }, true],
    [{ crossfading: false, fade: 3, duration: 60, time: 56.9 }, false],
    [{ crossfading: true, fade: 3, duration: 60, time: 58 }, false],
    [{ crossfading: false, fade: 0, duration: 60, time: 59.9 }, false],
    [{ crossfading: false, fade: 3, duration: 4, time: 3.5 }, false],
    [{ crossfading: false, fade: 3, duration: 5, time: 4.5 }, false],
    [{ crossfading: false, fade: 3, duration: 5.1, time: 4.5 }, true],
    [{ crossfading: false, fade: 3, duration: NaN, time: 4.5 }, false],
  ];
  for (const [state, due] of cases) assert.equal(autoCrossfadeDue(state), due, JSON.stringify(state));
});

test("A-B loop: three clicks and the jump", () => {
  const first = abClick(null, null, 12);
  assert.deepEqual(first, { a: 12, b: null, toast: "Début boucle A : 00:12" });
  const second = abClick(first.a, first.b, 75);
  assert.deepEqual(second, { a: 12, b: 75, toast: "Boucle A→B active : 00:12 → 01:15" });
  assert.deepEqual(abClick(second.a, second.b, 80), { a: null, b: null, toast: "Boucle A→B effacée." });
  assert.equal(abJumpDue(12, 75, 75), true);
  assert.equal(abJumpDue(12, 75, 74.9), false);
  assert.equal(abJumpDue(75, 12, 80), false);
});

test("sleep timer: a later choice cancels the earlier one; the end within 500 ms of the deadline", () => {
  let now = 0;
  const pending = new Map();
  let next = 1;
  const clock = {
    now: () => now,
    setTimeout: (fn, ms) => { pending.set(next, { fn, at: now + ms }); return next++; },
    clearTimeout: (id) => pending.delete(id),
  };
  const advance = (ms) => {
    now += ms;
    for (const [id, entry] of [...pending]) if (entry.at <= now) { pending.delete(id); entry.fn(); }
  };
  const ended = [];
  const timer = new SleepTimer(clock);
  timer.start(15, () => ended.push(15));
  timer.start(30, () => ended.push(30));
  advance(15 * 60000);
  assert.deepEqual(ended, []);
  advance(15 * 60000 - 1);
  assert.deepEqual(ended, []);
  advance(1);
  assert.deepEqual(ended, [30]);
  assert.equal(timer.deadline, null);
  timer.start(1, () => ended.push(1));
  timer.cancel();
  advance(120000);
  assert.deepEqual(ended, [30]);
  // A timer that fires early (a suspended machine, a coarse clock) waits for the rest.
  timer.start(1, () => ended.push("late"));
  now -= 10000;
  advance(60000);
  assert.deepEqual(ended, [30]);
  advance(10000);
  assert.deepEqual(ended, [30, "late"]);
});

test("music_meta records: types, safe covers, titles and infos prompts", () => {
  assert.deepEqual(readMeta([1, 2]), {});
  assert.deepEqual(readMeta("x"), {});
  const png = "data:image/png;base64,iVBORw0KGgo=";
  const meta = readMeta({
    "/m/a.mp3": { title: "Aube", artist: "Lune", album: "Nuit", favorite: true, coverDataUrl: png },
    "/m/b.mp3": { title: 7, favorite: "yes", coverDataUrl: "data:image/svg+xml;base64,PHN2Zz4=" },
    "/m/c.mp3": { coverDataUrl: "javascript:alert(1)" },
    "/m/d.mp3": { coverDataUrl: `${png}"><img src=x onerror=alert(1)>` },
  });
  assert.deepEqual(recordOf(meta, "/m/a.mp3"), { title: "Aube", artist: "Lune", album: "Nuit", favorite: true, coverDataUrl: png });
  assert.deepEqual(recordOf(meta, "/m/b.mp3"), { title: "", artist: "", album: "", favorite: false, coverDataUrl: "" });
  assert.equal(recordOf(meta, "/m/c.mp3").coverDataUrl, "");
  assert.equal(recordOf(meta, "/m/d.mp3").coverDataUrl, "");
  assert.equal(recordOf(meta, "__proto__").title, "");
  assert.equal(safeCover("data:image/webp;base64,AAAA"), "data:image/webp;base64,AAAA");
  assert.deepEqual(["a.PNG", "b.webp", "c.jpeg", "d.jpg"].map(coverMime), ["image/png", "image/webp", "image/jpeg", "image/jpeg"]);
  assert.equal(displayTitle(meta, { path: "/m/a.mp3", name: "a.mp3" }), "Aube");
  assert.equal(displayTitle(meta, { path: "/m/z.flac", name: "z.flac" }), "z");
  assert.equal(artistLine(meta, { path: "/m/a.mp3" }), "Lune • Nuit");
  assert.equal(artistLine(meta, { path: "/m/z.flac" }), "Artiste inconnu");
  const stored = { artist: "Ancien", album: "Vieux", favorite: true };
  assert.deepEqual(editedInfos(stored, " Neuf ", null, " Autre "), { artist: "Ancien", album: "Autre", favorite: true, title: "Neuf" });
  const tracks = [{ path: "/m/a.mp3", name: "a.mp3" }, { path: "/m/z.flac", name: "z.flac" }];
  assert.deepEqual(visibleTracks(tracks, meta, { favoritesOnly: true, search: "" }).map((t) => t.index), [0]);
  assert.deepEqual(visibleTracks(tracks, meta, { favoritesOnly: false, search: "NUIT" }).map((t) => t.index), [0]);
  assert.deepEqual(visibleTracks(tracks, meta, { favoritesOnly: false, search: "flac" }).map((t) => t.index), [1]);
});

test("opening a file: its folder's audio files, and the file itself when the folder list lacks it", () => {
  const listing = { files: [
    { path: "/m/a.mp3", name: "a.mp3" }, { path: "/m/film.mp4", name: "film.mp4" }, { path: "/m/b.ogg", name: "b.ogg" },
  ] };
  assert.deepEqual(tracksForOpen(listing, "/m/b.ogg").index, 1);
  const wma = tracksForOpen(listing, "/m/c.wma");
  assert.deepEqual(wma.tracks.map((t) => t.path), ["/m/a.mp3", "/m/b.ogg", "/m/c.wma"]);
  assert.equal(wma.index, 2);
  assert.deepEqual(tracksForOpen(null, "/m/x.flac"), { tracks: [{ path: "/m/x.flac", name: "x.flac", ext: "flac", size: 0 }], index: 0 });
});

test("visualiser geometry and the impulse", () => {
  const peaks = [];
  const full = spectrumBars(new Uint8Array(64).fill(255), peaks, 900, 220);
  assert.equal(full.length, 64);
  assert.deepEqual([full[0].x, full[0].width, full[0].height, full[0].y], [16, (900 - 32) / 64 - 3, 184, 18]);
  assert.equal(full[0].peakY, 14);
  const falling = spectrumBars(new Uint8Array(64), peaks, 900, 220);
  assert.equal(peaks[0], 184 - 1.3);
  assert.equal(falling[0].height, 0);
  const zeroPeaks = [0.5];
  spectrumBars([0], zeroPeaks, 900, 220);
  assert.equal(zeroPeaks[0], 0);
  assert.deepEqual(wavePoints([0, 255], 100, 50), [{ x: 0, y: 0 }, { x: 100, y: 50 }]);
  assert.equal(vuLevel(new Uint8Array(128).fill(128)), 0);
  assert.equal(vuLevel(new Uint8Array(128).fill(255)), 1);
  assert.ok(Math.abs(vuLevel(Uint8Array.from({ length: 128 }, (_, i) => (i % 2 ? 148 : 108))) - 2.6 * (20 / 128)) < 1e-9);
  const [left, right] = impulseSamples(1000, () => 1);
  assert.equal(left.length, 2100);
  assert.equal(right[0], 1);
  assert.ok(Math.abs(left[1050] - 0.5 ** 2.6) < 1e-6);
});
