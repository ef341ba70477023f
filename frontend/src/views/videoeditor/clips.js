// Clip records as the editor creates them, and where added media land on the timeline.

const IMAGE_EXTENSIONS = ["png", "jpg", "jpeg", "webp", "gif", "bmp"];
const AUDIO_EXTENSIONS = ["mp3", "wav", "ogg", "m4a", "flac", "aac", "opus"];
const MEDIA_DEFAULT_DURATION = 6;

const defaultChromaKey = () => ({ enabled: false, color: "#00ff00", tolerance: 42 });

/** "image", "audio" or "video" from a file name's extension. */
function mediaTypeOf(fileName) {
  const dot = String(fileName).lastIndexOf(".");
  const ext = dot >= 0 ? String(fileName).slice(dot + 1).toLowerCase() : "";
  if (IMAGE_EXTENSIONS.includes(ext)) return "image";
  if (AUDIO_EXTENSIONS.includes(ext)) return "audio";
  return "video";
}

const laneEnd = (clips, track) =>
  clips.filter((clip) => clip.track === track).reduce((end, clip) => Math.max(end, clip.startSec + clip.durationSec), 0);

/**
 * Lane and start of an added medium: audio to the audio lane after its last clip; images to V2
 * when V1 already holds a clip, else V1; videos to V1; videos and images after V1's last clip.
 */
function placementFor(mediaType, clips) {
  if (mediaType === "audio") return { track: "audio", startSec: laneEnd(clips, "audio") };
  const hasV1 = clips.some((clip) => clip.track === "video1");
  const track = mediaType === "image" && hasV1 ? "video2" : "video1";
  return { track, startSec: laneEnd(clips, "video1") };
}

/** The shared fields of every clip. */
function baseFields({ id, track, name, mediaType, startSec, durationSec }) {
  return {
    id, track, name, mediaType, startSec, durationSec, inOffsetSec: 0,
    volume: 100, speed: 1, opacity: 100, brightness: 100, contrast: 100, saturate: 100,
    fadeInSec: 0, fadeOutSec: 0, scale: 100, xOffset: 0, yOffset: 0,
  };
}

/** A clip for an added video, image or audio file. */
function mediaClip({ id, fileName, sourcePath, mediaType, track, startSec }) {
  const prefix = mediaType === "image" ? "🖼️ " : mediaType === "audio" ? "🎵 " : "🎬 ";
  const clip = baseFields({ id, track, name: `${prefix}${fileName}`, mediaType, startSec, durationSec: MEDIA_DEFAULT_DURATION });
  return {
    ...clip, sourcePath, rotationDeg: 0, lutPreset: "none", transitionIn: "none", transitionDurSec: 0.5,
    maskKind: "none", vfxKind: "none", chromaKey: defaultChromaKey(), keyframes: [],
  };
}

/** A title or subtitle clip on the text lane. */
function textClip({ id, name, text, startSec, durationSec, fontSize, fadeSec }) {
  return {
    ...baseFields({ id, track: "text", name, mediaType: "text", startSec, durationSec }),
    text, textColor: "#ffffff", fontSize, subtitleStyle: "karaoke", fadeInSec: fadeSec, fadeOutSec: fadeSec,
  };
}

/** A clip made in the page (voice-over, detached sound, frozen frame). */
function pageClip({ id, track, name, mediaType, startSec, durationSec, sourcePath }) {
  const clip = baseFields({ id, track, name, mediaType, startSec, durationSec });
  if (sourcePath) clip.sourcePath = sourcePath;
  return clip;
}

/** The name shown for a text clip: an emoji and the first 14 characters of its text. */
function textClipName(prefix, text) {
  return `${prefix} ${[...String(text)].slice(0, 14).join("")}`;
}

export { defaultChromaKey, mediaClip, mediaTypeOf, pageClip, placementFor, textClip, textClipName };
