import { test } from "node:test";
import assert from "node:assert/strict";
import {
  EQ_PRESETS, abLabel, abLoopDue, clampSeek, cleanedQuery, clipFormat, cueAt, gainLabel, isAudioPath, isAudioStream,
  matchingSubtitle, mediaVisualiserBars, muteIcon, nextAfterEnd, nextLoop, pictureFilter, pictureTransform,
  playbackDuration, playbackPosition, recordingSize, seekBarSecond, seekBarValue, snapshotName, stepIndex,
  streamTitle, timeLabel, volumeSettings,
} from "./media-logic.js";
import { parseSubtitles, subtitleSeconds } from "./subtitles.js";

test("time label: minutes below an hour, hours from one hour, 00:00 for junk", () => {
  const cases = [
    [0, "00:00"], [59.9, "00:59"], [61, "01:01"], [3599, "59:59"], [3600, "1:00:00"], [754.2, "12:34"],
    [36125, "10:02:05"], [-1, "00:00"], [NaN, "00:00"], [Infinity, "00:00"], [undefined, "00:00"], ["12", "00:00"],
  ];
  for (const [value, label] of cases) assert.equal(timeLabel(value), label, String(value));
});

test("position and duration in direct and live modes, and the seek bar", () => {
  assert.equal(playbackPosition("direct", 0, 12.5), 12.5);
  assert.equal(playbackPosition("full", 600, 2.5), 602.5);
  assert.equal(playbackPosition("audio", 30, NaN), 30);
  assert.equal(playbackDuration(1200, 3), 1200);
  assert.equal(playbackDuration(0, 42), 42);
  assert.equal(playbackDuration(0, Infinity), 0);
  assert.equal(playbackDuration(0, NaN), 0);
  assert.equal(seekBarValue(600, 1200), 500);
  assert.equal(seekBarValue(1300, 1200), 1000);
  assert.equal(seekBarValue(5, 0), null);
  assert.equal(seekBarSecond(250, 1200), 300);
  assert.deepEqual([clampSeek(-4, 100), clampSeek(140, 100), clampSeek(140, 0), clampSeek(NaN, 10)], [0, 100, 140, 0]);
});

test("subtitle query: release words, separators and the extension go", () => {
  const cases = [
    ["Title.2019.1080p.x264-FRENCH.mkv", "Title 2019"],
    ["Le_Grand-Film.VOSTFR.HDRip.AAC.mp4", "Le Grand Film"],
    ["Serie.S01E02.4K.HEVC.TrueFrench.mkv", "Serie S01E02"],
    ["sans extension", "sans extension"],
    ["multiplex.2160p.mkv", "multiplex"],
  ];
  for (const [name, query] of cases) assert.equal(cleanedQuery(name), query, name);
});

test("subtitles: SRT and WebVTT blocks, times, tags, dropped blocks", () => {
  const srt = "1\r\n00:01:02,500 --> 00:01:04,000\r\n<i>Bonjour</i>\r\n\r\n2\r\n00:01:05,000 --> 00:01:05,000\r\nvide\r\n\r\n"
    + "3\r\n00:01:06,000 --> 00:01:08,250\r\n<b>Deux</b>\r\nlignes\r\n\r\n4\r\n00:01:09,000 --> 00:01:10,000\r\n<i></i>\r\n";
  assert.deepEqual(parseSubtitles(srt), [
    { start: 62.5, end: 64, text: "Bonjour" },
    { start: 66, end: 68.25, text: "Deux\nlignes" },
  ]);
  const vtt = "WEBVTT\n\n00:05.000 --> 00:07.500 align:start\nCourt\n\n1:00:00.000 --> 1:00:01.000\nUne heure\n";
  assert.deepEqual(parseSubtitles(vtt), [
    { start: 5, end: 7.5, text: "Court" },
    { start: 3600, end: 3601, text: "Une heure" },
  ]);
  assert.deepEqual(parseSubtitles(""), []);
  assert.deepEqual([subtitleSeconds("1:2:3:4"), subtitleSeconds("abc"), subtitleSeconds("00:00:01,5")], [0, 0, 1.5]);
  const cues = parseSubtitles(srt);
  assert.equal(cueAt(cues, 63).text, "Bonjour");
  assert.equal(cueAt(cues, 65), null);
});

test("next entry after the end, and the step buttons", () => {
  const cases = [
    [{ count: 3, index: 0, loop: "none", shuffle: false }, 1],
    [{ count: 3, index: 2, loop: "none", shuffle: false }, null],
    [{ count: 3, index: 2, loop: "all", shuffle: false }, 0],
    [{ count: 3, index: 1, loop: "one", shuffle: false }, "same"],
    [{ count: 1, index: 0, loop: "none", shuffle: false }, null],
    [{ count: 1, index: 0, loop: "all", shuffle: false }, null],
    [{ count: 1, index: 0, loop: "one", shuffle: false }, "same"],
    [{ count: 4, index: -1, loop: "none", shuffle: false }, 0],
    [{ count: 4, index: 0, loop: "none", shuffle: true, random: () => 0.8 }, 3],
  ];
  for (const [state, expected] of cases) assert.equal(nextAfterEnd(state), expected, JSON.stringify(state));
  assert.deepEqual([stepIndex(3, 2, 1), stepIndex(3, 0, -1), stepIndex(4, -1, 1), stepIndex(1, 0, 1)], [0, 2, 0, null]);
  assert.deepEqual(["none", "all", "one"].map(nextLoop), ["all", "one", "none"]);
});

test("labels: A-B, gains, mute icon, volume settings", () => {
  assert.equal(abLabel(null, null), "");
  assert.equal(abLabel(65, null), "A: 01:05");
  assert.equal(abLabel(null, 70), "A: 00:00 → B: 01:10");
  assert.equal(abLabel(3600, 3605), "A: 1:00:00 → B: 1:00:05");
  assert.equal(abLoopDue(10, 20, 20.1), true);
  assert.equal(abLoopDue(20, 10, 25), false);
  assert.equal(abLoopDue(10, null, 25), false);
  assert.deepEqual(EQ_PRESETS.map((p) => gainLabel(p.gains[0])), ["0 dB", "+5 dB", "-2 dB", "+7 dB", "+3 dB", "+5 dB"]);
  assert.deepEqual([muteIcon(0, false), muteIcon(50, true), muteIcon(150, false), muteIcon(100, false)], ["🔇", "🔇", "📢", "🔊"]);
  assert.deepEqual(volumeSettings(150, true), { elementVolume: 1, gain: 1.5 });
  assert.deepEqual(volumeSettings(150, false), { elementVolume: 1, gain: null });
  assert.deepEqual(volumeSettings(40, false), { elementVolume: 0.4, gain: null });
});

test("picture style, file names, the recording format and size", () => {
  const picture = { brightness: 120, contrast: 90, saturation: 0, sepia: 30, grayscale: 100, rotation: 270, mirror: true, fit: "cover" };
  assert.equal(pictureFilter(picture), "brightness(120%) contrast(90%) saturate(0%) sepia(30%) grayscale(100%)");
  assert.equal(pictureTransform(picture), "rotate(270deg) scaleX(-1)");
  assert.equal(snapshotName(3725), "capture-1-02-05.png");
  assert.deepEqual(clipFormat((type) => type === "video/mp4", "film.mkv"), { type: "video/mp4", name: "film-extrait.mp4" });
  assert.deepEqual(clipFormat(() => true, "film.mkv"), { type: "video/webm", name: "film-extrait.webm" });
  assert.equal(clipFormat(() => { throw new Error("no"); }, "film.mkv"), null);
  assert.deepEqual(recordingSize(1920, 1080), { width: 1280, height: 720 });
  assert.deepEqual(recordingSize(320, 240), { width: 320, height: 240 });
});

test("audio names, streams and the subtitle beside a video", () => {
  assert.deepEqual(["a.MP3", "b.opus", "c.mkv", "d.wma", "noext"].map(isAudioPath), [true, true, false, false, false]);
  assert.equal(isAudioStream("https://radio.example/live.mp3?token=1"), true);
  assert.equal(isAudioStream("https://radio.example/live.m3u8"), false);
  assert.equal(streamTitle("https://cdn.example/films/ocean.mp4?sig=2"), "ocean.mp4");
  assert.equal(streamTitle("https://cdn.example/"), "https://cdn.example/");
  const subtitles = [{ name: "autre.srt" }, { name: "Film.fr.srt" }, { name: "film.en.srt" }];
  assert.equal(matchingSubtitle(subtitles, "film.mp4").name, "Film.fr.srt");
  assert.equal(matchingSubtitle(subtitles, "inconnu.mp4"), null);
});

test("media visualiser bars: 64 bars across the canvas, heights from the bins", () => {
  const bars = mediaVisualiserBars(new Uint8Array(64).fill(255), 840, 320);
  assert.equal(bars.length, 64);
  assert.equal(bars[0].x, 20);
  assert.equal(bars[63].x, 20 + 63 * 12.5);
  assert.equal(bars[0].width, 9.5);
  assert.equal(bars[0].height, 260);
  assert.equal(bars[0].y + bars[0].height, 295);
  assert.equal(mediaVisualiserBars([], 840, 320)[5].height, 0);
});
