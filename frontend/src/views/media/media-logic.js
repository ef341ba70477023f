// The media player's rules without the DOM: time labels, positions in direct and live modes, the
// seek bar, the subtitle query, the playlist's next entry, labels, presets and the picture style.

const AUDIO_EXTENSIONS = ["mp3", "wav", "flac", "ogg", "m4a", "aac", "opus"];

const OPEN_EXTENSIONS = [
  "mp4", "mkv", "webm", "avi", "mov", "m4v", "wmv", "flv", "ts", "m2ts", "mpg", "mpeg", "vob", "3gp", "ogv",
  "mp3", "wav", "flac", "ogg", "m4a", "aac", "opus", "wma",
];

const EQ_BANDS = [
  { frequency: 60, label: "60 Hz" },
  { frequency: 250, label: "250 Hz" },
  { frequency: 1000, label: "1 kHz" },
  { frequency: 4000, label: "4 kHz" },
  { frequency: 8000, label: "8 kHz" },
  { frequency: 16000, label: "16 kHz" },
];

const EQ_PRESETS = [
  { key: "flat", label: "Normal (Plat)", gains: [0, 0, 0, 0, 0, 0] },
  { key: "cinema", label: "Cinéma", gains: [5, 3, 0, 2, 4, 3] },
  { key: "voice", label: "Voix claires (Dialogues)", gains: [-2, 1, 5, 4, 1, -1] },
  { key: "bass", label: "Basses renforcées", gains: [7, 5, 1, 0, 0, 0] },
  { key: "classic", label: "Classique", gains: [3, 2, 0, 1, 3, 4] },
  { key: "rock", label: "Rock / Dynamique", gains: [5, 2, -1, 3, 5, 4] },
];

const SUBTITLE_LANGUAGES = [
  ["fre", "🇫🇷 Français"],
  ["eng", "🇬🇧 Anglais"],
  ["spa", "🇪🇸 Espagnol"],
  ["ger", "🇩🇪 Allemand"],
  ["ita", "🇮🇹 Italien"],
  ["por", "🇵🇹 Portugais"],
  ["ara", "🇸🇦 Arabe"],
];

const SPEEDS = [
  ["0.25", "0.25×"], ["0.5", "0.5×"], ["0.75", "0.75×"], ["1", "1× (Normal)"],
  ["1.25", "1.25×"], ["1.5", "1.5×"], ["2", "2×"], ["3", "3×"],
];

const LOOP_LABELS = { none: "Non", all: "Liste", one: "1 piste" };
const NEXT_LOOP = { none: "all", all: "one", one: "none" };

const QUERY_NOISE = new Set([
  "1080p", "720p", "2160p", "4k", "x264", "x265", "hevc", "bluray", "webrip", "french", "truefrench", "vostfr",
  "multi", "aac", "dts", "hdrip",
]);

const pad2 = (n) => String(n).padStart(2, "0");

/** "H:MM:SS" from one hour, else "MM:SS"; "00:00" for a value that is not a finite number or is negative. */
function timeLabel(seconds) {
  const value = Number(seconds);
  if (typeof seconds !== "number" || !Number.isFinite(value) || value < 0) return "00:00";
  const whole = Math.floor(value);
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = whole % 60;
  return hours > 0 ? `${hours}:${pad2(minutes)}:${pad2(rest)}` : `${pad2(minutes)}:${pad2(rest)}`;
}

/** The last component of a path or URL path (either separator). */
function baseName(path) {
  const parts = String(path ?? "").split(/[\\/]/);
  return parts[parts.length - 1] || String(path ?? "");
}

function extensionOf(name) {
  const base = baseName(name);
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(dot + 1).toLowerCase() : "";
}

function withoutExtension(name) {
  const base = baseName(name);
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(0, dot) : base;
}

/** An audio file by its name's extension, any case. */
function isAudioPath(path) {
  return AUDIO_EXTENSIONS.includes(extensionOf(path));
}

/** An audio stream: one of the audio extensions before the end of the address or before a "?". */
function isAudioStream(url) {
  return /\.(mp3|aac|ogg|opus|flac|wav|m4a)(\?|$)/i.test(String(url ?? ""));
}

/** A stream's title: the last path segment without its query, or the address itself. */
function streamTitle(url) {
  const text = String(url ?? "");
  const withoutQuery = text.split("?")[0];
  const segment = withoutQuery.split("/").pop();
  return segment || text;
}

/** True for an address the view may give the element: http:// or https://, any case. */
function isStreamAddress(text) {
  return /^https?:\/\//i.test(String(text ?? "").trim());
}

/**
 * The playback position: the element's time in direct mode, the live offset plus the element's time in a
 * live mode (the live stream restarts at 0).
 */
function playbackPosition(mode, liveOffset, elementTime) {
  const time = Number.isFinite(elementTime) ? elementTime : 0;
  return mode === "direct" ? time : liveOffset + time;
}

/** The known duration when positive, else the element's when finite and positive, else 0. */
function playbackDuration(knownDuration, elementDuration) {
  if (knownDuration > 0) return knownDuration;
  if (Number.isFinite(elementDuration) && elementDuration > 0) return elementDuration;
  return 0;
}

/** The seek bar's value (0 to 1000) for a position, or null when the duration is unknown. */
function seekBarValue(position, duration) {
  if (!(duration > 0)) return null;
  return Math.min(1000, Math.round((position / duration) * 1000));
}

/** The second a seek-bar value stands for. */
function seekBarSecond(value, duration) {
  return (Number(value) / 1000) * duration;
}

/** A seek target clamped to 0 and, when the duration is known, to the duration. */
function clampSeek(target, duration) {
  let second = Number.isFinite(target) ? Math.max(0, target) : 0;
  if (duration > 0) second = Math.min(second, duration);
  return second;
}

/** The subtitle search's query from a file name: no extension, no separators, no release words. */
function cleanedQuery(fileName) {
  const spaced = withoutExtension(fileName).replace(/[._-]+/g, " ");
  return spaced
    .split(/\s+/)
    .filter((word) => word && !QUERY_NOISE.has(word.toLowerCase()))
    .join(" ")
    .trim();
}

/**
 * The playlist's entry after the end of playback: "same" (loop one), an index, or null (stop).
 * @param {{count: number, index: number, loop: string, shuffle: boolean, random?: () => number}} state
 */
function nextAfterEnd({ count, index, loop, shuffle, random = Math.random }) {
  if (loop === "one") return "same";
  if (count > 1) {
    const next = shuffle ? Math.floor(random() * count) : index + 1;
    if (next >= 0 && next < count) return next;
    if (loop === "all") return 0;
  }
  return null;
}

/** The previous or next entry of the buttons, wrapping; null with one entry or none. */
function stepIndex(count, index, step) {
  if (count <= 1) return null;
  return (((index + step) % count) + count) % count;
}

function loopLabel(loop) {
  return `🔁 Boucle : ${LOOP_LABELS[loop] ?? "Non"}`;
}

function nextLoop(loop) {
  return NEXT_LOOP[loop] ?? "none";
}

function shuffleLabel(on) {
  return `🔀 Aléatoire : ${on ? "Oui" : "Non"}`;
}

/** The A-B label: "A: t" and " → B: t" when B is set; A shows "00:00" when only B is set. */
function abLabel(a, b) {
  if (a === null && b === null) return "";
  const start = `A: ${timeLabel(a ?? 0)}`;
  return b === null ? start : `${start} → B: ${timeLabel(b)}`;
}

/** True when the A-B loop must jump back to A at this position. */
function abLoopDue(a, b, position) {
  return a !== null && b !== null && b > a && position >= b;
}

/** A gain in dB with a plus sign before positive values. */
function gainLabel(gain) {
  return `${gain > 0 ? "+" : ""}${gain} dB`;
}

function subtitleOffsetLabel(offset) {
  return `${offset.toFixed(1)} s`;
}

function muteIcon(value, muted) {
  if (value === 0 || muted) return "🔇";
  return value > 100 ? "📢" : "🔊";
}

/**
 * The element's volume and the graph's gain for a volume value from 0 to 200: with a graph the element
 * plays at 1 and the gain carries the value (so above 100 % the sound is amplified).
 */
function volumeSettings(value, hasGraph) {
  return hasGraph ? { elementVolume: 1, gain: value / 100 } : { elementVolume: Math.min(1, value / 100), gain: null };
}

const DEFAULT_PICTURE = Object.freeze({
  brightness: 100, contrast: 100, saturation: 100, sepia: 0, grayscale: 0, rotation: 0, mirror: false, fit: "contain",
});

function pictureFilter(p) {
  return `brightness(${p.brightness}%) contrast(${p.contrast}%) saturate(${p.saturation}%) sepia(${p.sepia}%) grayscale(${p.grayscale}%)`;
}

function pictureTransform(p) {
  return `rotate(${p.rotation}deg) scaleX(${p.mirror ? -1 : 1})`;
}

/** The snapshot's file name: "capture-{time}.png" with the time label's colons as dashes. */
function snapshotName(seconds) {
  return `capture-${timeLabel(seconds).replaceAll(":", "-")}.png`;
}

/**
 * The clip recorder's format: the first of WebM and MP4 the engine can record, and the matching name.
 * @param {(type: string) => boolean} isTypeSupported
 */
function clipFormat(isTypeSupported, title) {
  for (const [type, ext] of [["video/webm", "webm"], ["video/mp4", "mp4"]]) {
    let supported = false;
    try {
      supported = Boolean(isTypeSupported(type));
    } catch {
      supported = false;
    }
    if (supported) return { type, name: `${withoutExtension(title)}-extrait.${ext}` };
  }
  return null;
}

/** The recording canvas: at most 1280 wide, same proportions as the video. */
function recordingSize(videoWidth, videoHeight) {
  const width = Math.min(1280, videoWidth);
  return { width, height: Math.round((videoHeight * width) / videoWidth) };
}

/** The visualiser's 64 bars for the analyser's bins on a canvas of width × height. */
function mediaVisualiserBars(bins, width, height) {
  const barWidth = (width - 40) / 64 - 3;
  const bars = [];
  for (let i = 0; i < 64; i += 1) {
    const value = bins[i] ?? 0;
    const barHeight = (value / 255) * (height - 60);
    bars.push({ x: 20 + i * ((width - 40) / 64), y: height - 25 - barHeight, width: barWidth, height: barHeight });
  }
  return bars;
}

/** The subtitle cue shown at t (the first whose start ≤ t ≤ end), or null. */
function cueAt(cues, t) {
  return cues.find((cue) => cue.start <= t && t <= cue.end) ?? null;
}

/** The first subtitle file beside a video whose lower-cased name starts with the video's stem. */
function matchingSubtitle(subtitles, videoTitle) {
  const stem = withoutExtension(videoTitle).toLowerCase();
  return (subtitles ?? []).find((entry) => baseName(entry?.name ?? entry?.path ?? "").toLowerCase().startsWith(stem)) ?? null;
}

export {
  AUDIO_EXTENSIONS,
  DEFAULT_PICTURE,
  EQ_BANDS,
  EQ_PRESETS,
  OPEN_EXTENSIONS,
  SPEEDS,
  SUBTITLE_LANGUAGES,
  abLabel,
  abLoopDue,
  baseName,
  clampSeek,
  cleanedQuery,
  clipFormat,
  cueAt,
  extensionOf,
  gainLabel,
  isAudioPath,
  isAudioStream,
  isStreamAddress,
  loopLabel,
  matchingSubtitle,
  mediaVisualiserBars,
  muteIcon,
  nextAfterEnd,
  nextLoop,
  pictureFilter,
  pictureTransform,
  playbackDuration,
  playbackPosition,
  recordingSize,
  seekBarSecond,
  seekBarValue,
  shuffleLabel,
  snapshotName,
  stepIndex,
  streamTitle,
  subtitleOffsetLabel,
  timeLabel,
  volumeSettings,
  withoutExtension,
};
