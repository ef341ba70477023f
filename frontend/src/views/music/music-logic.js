// The music view's rules without the DOM: the clock, the next track, labels, presets, the graph's
// settings, the crossfade plan, the A-B loop, the sleep timer, "music_meta" records and the
// visualisers' geometry.

const MUSIC_EXTENSIONS = ["mp3", "flac", "wav", "ogg", "m4a", "aac", "opus", "wma"];

const MUSIC_BANDS = [
  { label: "32", frequency: 32 },
  { label: "64", frequency: 64 },
  { label: "125", frequency: 125 },
  { label: "250", frequency: 250 },
  { label: "500", frequency: 500 },
  { label: "1k", frequency: 1000 },
  { label: "2k", frequency: 2000 },
  { label: "4k", frequency: 4000 },
  { label: "8k", frequency: 8000 },
  { label: "16k", frequency: 16000 },
];

const MUSIC_PRESETS = [
  { key: "flat", label: "Neutre / Puriste", gains: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0] },
  { key: "hifi", label: "Hi-Fi Chaleureux", gains: [3, 2, 1, 0, -1, 0, 1, 2, 3, 2] },
  { key: "studio", label: "Studio Monitoring", gains: [1, 0, 0, 0, 0, 0, 1, 2, 1, 1] },
  { key: "bass", label: "Basses profondes", gains: [7, 6, 4, 2, 0, 0, 0, 1, 1, 0] },
  { key: "vocal", label: "Voix & Acoustique", gains: [-2, -1, 0, 2, 4, 4, 3, 1, 0, -1] },
  { key: "classic", label: "Classique", gains: [3, 2, 1, 0, 0, 0, 1, 2, 3, 4] },
  { key: "jazz", label: "Jazz / Club", gains: [3, 2, 1, 2, -1, -1, 0, 2, 3, 3] },
  { key: "rock", label: "Rock / Live", gains: [5, 4, 2, 0, -1, 1, 3, 4, 4, 3] },
  { key: "electro", label: "Électro / Bass", gains: [6, 5, 2, 0, -2, 1, 3, 4, 5, 4] },
  { key: "night", label: "Nuit / Écoute douce", gains: [-3, -2, 0, 1, 2, 2, 1, 0, -2, -4] },
];

const REPEAT_LABELS = { all: "🔁 Tous", one: "🔂 1 piste", off: "➡️ Off" };
const NEXT_REPEAT = { all: "one", one: "off", off: "all" };

const pad2 = (n) => String(n).padStart(2, "0");

/** "MM:SS" with minutes not wrapped at 60; "00:00" for a value that is not a finite number or is negative. */
function musicClock(seconds) {
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds < 0) return "00:00";
  const whole = Math.floor(seconds);
  return `${pad2(Math.floor(whole / 60))}:${pad2(whole % 60)}`;
}

function fileName(path) {
  const parts = String(path ?? "").split(/[\\/]/);
  return parts[parts.length - 1] || "";
}

function stem(name) {
  const base = fileName(name);
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(0, dot) : base;
}

function extension(name) {
  const base = fileName(name);
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(dot + 1).toLowerCase() : "";
}

function isMusicFile(name) {
  return MUSIC_EXTENSIONS.includes(extension(name));
}

/** A track built from a chosen path. */
function trackFromPath(path) {
  return { path, name: fileName(path), ext: extension(path), size: 0 };
}

/**
 * The track list and the index to play when a file is opened: the audio files of its folder and the
 * file's position; the file itself is appended when the folder's list does not hold it (a .wma, or a
 * failed listing), so the file asked for is the one that plays.
 * @param {unknown} listing fs_list_sibling_media's answer, or null
 */
function tracksForOpen(listing, path) {
  const files = Array.isArray(/** @type {any} */ (listing)?.files) ? /** @type {any} */ (listing).files : [];
  const tracks = files.filter((file) => file && typeof file.path === "string" && isMusicFile(file.name ?? file.path));
  let index = tracks.findIndex((track) => track.path === path);
  if (index < 0) {
    tracks.push(trackFromPath(path));
    index = tracks.length - 1;
  }
  return { tracks, index };
}

/**
 * The next track: the current one for repeat "one"; a random other one with shuffle and more than one
 * track; else the following one, the first one with repeat "all", or null.
 */
function nextTrackIndex({ count, index, repeat, shuffle, random = Math.random }) {
  if (count <= 0) return null;
  if (repeat === "one") return index;
  if (shuffle && count > 1) {
    let next = index;
    for (let attempt = 0; attempt < 32 && next === index; attempt += 1) next = Math.floor(random() * count);
    return next === index ? (index + 1) % count : next;
  }
  if (index + 1 < count) return index + 1;
  return repeat === "all" ? 0 : null;
}

/** "⏮": back to the start after 3 s, else the previous track (wrapping). */
function previousAction(currentTime, count, index) {
  if (currentTime > 3) return { restart: true, index };
  if (count <= 0) return { restart: false, index: null };
  return { restart: false, index: (index - 1 + count) % count };
}

function repeatLabel(repeat) {
  return REPEAT_LABELS[repeat] ?? REPEAT_LABELS.all;
}

function nextRepeat(repeat) {
  return NEXT_REPEAT[repeat] ?? "all";
}

/** A gain with one decimal, a plus sign for positive values and " dB". */
function dbLabel(gain) {
  return `${gain > 0 ? "+" : ""}${Number(gain).toFixed(1)} dB`;
}

function balanceLabel(balance) {
  if (balance === 0) return "Centre";
  return balance < 0 ? `Gauche ${-balance}%` : `Droite ${balance}%`;
}

function speedLabel(speed) {
  return `${speed.toFixed(2)}×`;
}

function crossfadeLabel(seconds) {
  return seconds === 0 ? "0 s (Gapless)" : `${seconds} s`;
}

function trackCountLabel(count) {
  return `${count} piste${count > 1 ? "s" : ""}`;
}

/**
 * The values of the graph's nodes for the view's settings. Purist leaves only the volume and the speed.
 * @param {{purist: boolean, preamp: number, gains: number[], balance: number, reverb: number,
 *   compressor: boolean, volume: number, speed: number, preservePitch: boolean}} s
 */
function graphSettings(s) {
  const always = { master: s.volume / 100, rate: s.speed, preservePitch: s.preservePitch };
  if (s.purist) {
    return { preamp: 1, filters: s.gains.map(() => 0), pan: 0, dry: 1, wet: 0, ratio: 1, ...always };
  }
  const wet = s.reverb / 100;
  return {
    preamp: 10 ** (s.preamp / 20),
    filters: [...s.gains],
    pan: s.balance / 100,
    dry: 1 - wet * 0.45,
    wet,
    ratio: s.compressor ? 6 : 1,
    ...always,
  };
}

/**
 * The crossfade from the current deck to the other one, started at the context's time now: each gain's
 * ramp (from, to, kind, end time) and when the old deck is paused (milliseconds after the start).
 * @param {{duration: number, curve: "smooth"|"linear", now: number, currentGain: number}} p
 */
function crossfadePlan({ duration, curve, now, currentGain }) {
  const smooth = curve === "smooth";
  const kind = smooth ? "exponential" : "linear";
  return {
    outgoing: { from: currentGain, to: smooth ? 0.0001 : 0, kind, end: now + duration },
    incoming: { from: 0.0001, to: 1, kind, end: now + duration },
    pauseAfterMs: duration * 1000 + 80,
  };
}

/** A gain ramp's value at time t (the Web Audio formulas), for checks of a plan. */
function rampValue(ramp, start, t) {
  if (t <= start) return ramp.from;
  if (t >= ramp.end) return ramp.to;
  const share = (t - start) / (ramp.end - start);
  if (ramp.kind === "exponential") return ramp.from * (ramp.to / ramp.from) ** share;
  return ramp.from + (ramp.to - ramp.from) * share;
}

/** True when the automatic crossfade to the next track must start at this time update. */
function autoCrossfadeDue({ crossfading, fade, duration, time }) {
  if (crossfading || !(fade > 0) || !(duration > 0)) return false;
  if (!(duration > fade + 2)) return false;
  return duration - time <= fade;
}

/**
 * The A-B button's three clicks: set A, set B, clear.
 * @returns {{a: number|null, b: number|null, toast: string}}
 */
function abClick(a, b, time) {
  if (a === null) return { a: time, b: null, toast: `Début boucle A : ${musicClock(time)}` };
  if (b === null) return { a, b: time, toast: `Boucle A→B active : ${musicClock(a)} → ${musicClock(time)}` };
  return { a: null, b: null, toast: "Boucle A→B effacée." };
}

function abJumpDue(a, b, time) {
  return a !== null && b !== null && b > a && time >= b;
}

/**
 * The sleep timer: one deadline at a time; a new choice cancels the running one. The clock is injected.
 */
class SleepTimer {
  #clock;
  #handle = null;
  #deadline = null;

  /** @param {{now: () => number, setTimeout: Function, clearTimeout: Function}} clock */
  constructor(clock) {
    this.#clock = clock;
  }

  get deadline() {
    return this.#deadline;
  }

  cancel() {
    if (this.#handle !== null) this.#clock.clearTimeout(this.#handle);
    this.#handle = null;
    this.#deadline = null;
  }

  /** Starts a timer of minutes minutes that calls onEnd once its deadline is reached (within 500 ms). */
  start(minutes, onEnd) {
    this.cancel();
    if (!(minutes > 0)) return;
    const deadline = this.#clock.now() + minutes * 60000;
    this.#deadline = deadline;
    const check = () => {
      const left = deadline - this.#clock.now();
      if (left <= 500) {
        this.#handle = null;
        this.#deadline = null;
        onEnd();
      } else {
        this.#handle = this.#clock.setTimeout(check, left);
      }
    };
    this.#handle = this.#clock.setTimeout(check, minutes * 60000);
  }
}

const COVER_PATTERN = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/]*={0,2}$/;

/** A stored cover only when it is a PNG, JPEG or WebP data URL with Base64 contents. */
function safeCover(value) {
  return typeof value === "string" && COVER_PATTERN.test(value) ? value : "";
}

/** The data URL type of a cover file by its extension. */
function coverMime(path) {
  const ext = extension(path);
  if (ext === "png") return "image/png";
  if (ext === "webp") return "image/webp";
  return "image/jpeg";
}

/** "music_meta" as read: an object of records, anything else empty. */
function readMeta(value) {
  return value && typeof value === "object" && !Array.isArray(value) ? value : {};
}

/** The record of a path, its fields typed (text, boolean, a safe cover). */
function recordOf(meta, path) {
  const raw = Object.prototype.hasOwnProperty.call(meta, path) ? meta[path] : null;
  const record = raw && typeof raw === "object" ? raw : {};
  const text = (value) => (typeof value === "string" ? value : "");
  return {
    title: text(record.title),
    artist: text(record.artist),
    album: text(record.album),
    favorite: record.favorite === true,
    coverDataUrl: safeCover(record.coverDataUrl),
  };
}

function displayTitle(meta, track) {
  return recordOf(meta, track.path).title || stem(track.name || track.path);
}

function artistLine(meta, track) {
  const record = recordOf(meta, track.path);
  return [record.artist || "Artiste inconnu", record.album].filter(Boolean).join(" • ");
}

/** The tracks the list shows, with their indices: the favourites filter, then the search text. */
function visibleTracks(tracks, meta, { favoritesOnly, search }) {
  const needle = String(search ?? "").toLowerCase();
  const shown = [];
  tracks.forEach((track, index) => {
    const record = recordOf(meta, track.path);
    if (favoritesOnly && !record.favorite) return;
    const haystack = [track.name, record.title, record.artist, record.album].join(" ").toLowerCase();
    if (needle && !haystack.includes(needle)) return;
    shown.push({ track, index });
  });
  return shown;
}

/** The infos prompts' answers merged into a record: a cancelled artist or album keeps the stored value. */
function editedInfos(record, title, artist, album) {
  return {
    ...record,
    title: String(title).trim(),
    artist: (artist === null ? record.artist ?? "" : String(artist)).trim(),
    album: (album === null ? record.album ?? "" : String(album)).trim(),
  };
}

/** Spectrum bars with their falling peak markers (peaks is updated in place). */
function spectrumBars(bins, peaks, width, height) {
  const step = (width - 32) / 64;
  const bars = [];
  for (let i = 0; i < 64; i += 1) {
    const barHeight = ((bins[i] ?? 0) / 255) * (height - 36);
    peaks[i] = barHeight >= (peaks[i] ?? 0) ? barHeight : Math.max(0, peaks[i] - 1.3);
    const bottom = height - 18;
    bars.push({ x: 16 + i * step, y: bottom - barHeight, width: step - 3, height: barHeight, peakY: bottom - peaks[i] - 4 });
  }
  return bars;
}

/** The oscilloscope's points across the width. */
function wavePoints(samples, width, height) {
  const count = samples.length;
  return Array.from(samples, (value, i) => ({ x: count > 1 ? (i / (count - 1)) * width : 0, y: (value / 255) * height }));
}

/** A VU level: min(1, 2.6 × RMS of the centred samples). */
function vuLevel(samples) {
  if (!samples.length) return 0;
  let sum = 0;
  for (const value of samples) {
    const centred = (value - 128) / 128;
    sum += centred * centred;
  }
  return Math.min(1, 2.6 * Math.sqrt(sum / samples.length));
}

/** The reverberation's impulse: two channels of floor(rate × 2.1) decaying noise samples. */
function impulseSamples(sampleRate, random = Math.random) {
  const length = Math.floor(sampleRate * 2.1);
  return [0, 1].map(() => {
    const channel = new Float32Array(length);
    for (let i = 0; i < length; i += 1) channel[i] = (random() * 2 - 1) * (1 - i / length) ** 2.6;
    return channel;
  });
}

export {
  MUSIC_BANDS,
  MUSIC_EXTENSIONS,
  MUSIC_PRESETS,
  SleepTimer,
  abClick,
  abJumpDue,
  artistLine,
  autoCrossfadeDue,
  balanceLabel,
  coverMime,
  crossfadeLabel,
  crossfadePlan,
  dbLabel,
  displayTitle,
  editedInfos,
  extension,
  fileName,
  graphSettings,
  impulseSamples,
  isMusicFile,
  musicClock,
  nextRepeat,
  nextTrackIndex,
  previousAction,
  rampValue,
  readMeta,
  recordOf,
  repeatLabel,
  safeCover,
  spectrumBars,
  speedLabel,
  stem,
  trackCountLabel,
  trackFromPath,
  tracksForOpen,
  visibleTracks,
  vuLevel,
  wavePoints,
};
