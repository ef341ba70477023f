// The .velmarix-vid project file: reading with its defaults and clamps, writing, and the clip
// counter that follows a loaded project.

const FORMAT = "velmarix-vid";
const INVALID_PROJECT = "Fichier .velmarix-vid invalide ou corrompu.";
const TRACKS = ["video1", "video2", "text", "audio"];
const MEDIA_TYPES = ["video", "image", "audio", "text"];

const isNumber = (value) => typeof value === "number" && Number.isFinite(value);
const numberOr = (value, fallback) => (isNumber(value) ? value : fallback);
const atLeast = (value, fallback, low) => Math.max(low, numberOr(value, fallback));
const within = (value, fallback, low, high) => Math.min(high, Math.max(low, numberOr(value, fallback)));
const textOr = (value, fallback) => (typeof value === "string" ? value : fallback);
const oneOf = (value, list, fallback) => (list.includes(value) ? value : fallback);

/** One clip of a file with every default and clamp applied. */
function readClip(raw, index) {
  const clip = raw && typeof raw === "object" && !Array.isArray(raw) ? raw : {};
  const out = {
    id: typeof clip.id === "string" && clip.id ? clip.id : `vc_${index}`,
    track: oneOf(clip.track, TRACKS, "video1"),
    name: textOr(clip.name, `Clip ${index + 1}`),
  };
  if (typeof clip.sourcePath === "string" && clip.sourcePath) out.sourcePath = clip.sourcePath;
  Object.assign(out, {
    mediaType: oneOf(clip.mediaType, MEDIA_TYPES, "video"),
    startSec: atLeast(clip.startSec, 0, 0),
    durationSec: atLeast(clip.durationSec, 5, 0.2),
    inOffsetSec: atLeast(clip.inOffsetSec, 0, 0),
    text: textOr(clip.text, ""),
    textColor: textOr(clip.textColor, "#ffffff"),
    fontSize: numberOr(clip.fontSize, 54),
    subtitleStyle: textOr(clip.subtitleStyle, "karaoke"),
    volume: within(clip.volume, 100, 0, 200),
    speed: within(clip.speed, 1, 0.1, 16),
    opacity: within(clip.opacity, 100, 0, 100),
    brightness: numberOr(clip.brightness, 100),
    contrast: numberOr(clip.contrast, 100),
    saturate: numberOr(clip.saturate, 100),
    temperature: numberOr(clip.temperature, 0),
    vignette: numberOr(clip.vignette, 0),
    blurPx: numberOr(clip.blurPx, 0),
    lutPreset: textOr(clip.lutPreset, "none"),
    transitionIn: textOr(clip.transitionIn, "none"),
    transitionDurSec: numberOr(clip.transitionDurSec, 0.5),
    fadeInSec: atLeast(clip.fadeInSec, 0, 0),
    fadeOutSec: atLeast(clip.fadeOutSec, 0, 0),
    scale: numberOr(clip.scale, 100),
    xOffset: numberOr(clip.xOffset, 0),
    yOffset: numberOr(clip.yOffset, 0),
    rotationDeg: numberOr(clip.rotationDeg, 0),
    mirrorH: clip.mirrorH === true,
    mirrorV: clip.mirrorV === true,
    autoBlurBg: clip.autoBlurBg === true,
    maskKind: textOr(clip.maskKind, "none"),
    vfxKind: textOr(clip.vfxKind, "none"),
  });
  if (clip.chromaKey && typeof clip.chromaKey === "object" && !Array.isArray(clip.chromaKey)) out.chromaKey = clip.chromaKey;
  out.keyframes = Array.isArray(clip.keyframes) ? clip.keyframes : [];
  return out;
}

/**
 * Reads a project text; throws INVALID_PROJECT when it is not a project.
 * @param {string} text
 * @param {number} [now] milliseconds since the epoch
 */
function readProject(text, now = Date.now()) {
  let data;
  try {
    data = JSON.parse(String(text));
  } catch {
    throw INVALID_PROJECT;
  }
  if (!data || typeof data !== "object" || Array.isArray(data) || data.format !== FORMAT || !Array.isArray(data.clips)) {
    throw INVALID_PROJECT;
  }
  return {
    format: FORMAT,
    version: numberOr(data.version, 1),
    id: typeof data.id === "string" && data.id ? data.id : `vid_${now}`,
    name: typeof data.name === "string" ? data.name : "Montage vidéo",
    width: atLeast(data.width, 1280, 320),
    height: atLeast(data.height, 720, 240),
    fps: within(data.fps, 30, 15, 60),
    savedAt: typeof data.savedAt === "string" ? data.savedAt : new Date(now).toISOString(),
    playheadSec: atLeast(data.playheadSec, 0, 0),
    clips: data.clips.map(readClip),
  };
}

/**
 * The project text: the project object spread, then its format, version and save time; 2 spaces.
 * @param {{id: string, name: string, width: number, height: number, fps: number, playheadSec: number, clips: object[]}} project
 * @param {number} [now]
 */
function writeProject(project, now = Date.now()) {
  const ordered = {
    format: FORMAT, version: 1, id: project.id, name: project.name, width: project.width, height: project.height,
    fps: project.fps, savedAt: "", playheadSec: project.playheadSec, clips: project.clips,
  };
  return JSON.stringify({ ...ordered, format: FORMAT, version: 1, savedAt: new Date(now).toISOString() }, null, 2);
}

/** True when a stored text looks like a project (the autosave offer). */
function looksLikeProject(text) {
  return typeof text === "string" && text.includes(`"${FORMAT}"`);
}

/**
 * The next clip number after loading clips: above the largest numeric suffix of their "vc_{n}"
 * ids, so a new clip never takes a loaded clip's id.
 * @param {{id: string}[]} clips
 */
function nextClipCounter(clips) {
  let largest = 0;
  for (const clip of clips) {
    const match = /^vc_(\d+)$/.exec(String(clip?.id ?? ""));
    if (match) largest = Math.max(largest, Number(match[1]));
  }
  return largest + 1;
}

export { FORMAT, INVALID_PROJECT, looksLikeProject, nextClipCounter, readClip, readProject, writeProject };
