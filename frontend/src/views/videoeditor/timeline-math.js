// Timeline arithmetic: moves and trims in 0.05 s steps, the magnet, splits, the silence cut,
// keyframe placement, the timeline's length and its ruler.

const SNAP_PX = 10;
const MIN_DURATION = 0.2;
const step20 = (value) => Math.round(value * 20) / 20;
const round10 = (value) => Math.round(value * 10) / 10;
const round100 = (value) => Math.round(value * 100) / 100;

/**
 * The magnet: a time within 10 px of a target jumps to it. Targets in order: the playhead, 0, the
 * beat markers, then the other clips' starts and ends; the first within reach wins.
 * @param {number} time
 * @param {{enabled: boolean, zoom: number, playhead: number, beats: number[], clips: object[], exceptId?: string}} context
 */
function snapTime(time, { enabled, zoom, playhead, beats, clips, exceptId }) {
  if (!enabled) return time;
  const reach = SNAP_PX / zoom;
  const targets = [playhead, 0, ...(beats ?? [])];
  for (const clip of clips ?? []) {
    if (clip.id === exceptId) continue;
    targets.push(clip.startSec, clip.startSec + clip.durationSec);
  }
  for (const target of targets) {
    if (Math.abs(time - target) <= reach) return target;
  }
  return time;
}

/** New start of a clip moved by delta seconds. */
function movedStart(start0, delta, snap = (t) => t) {
  return Math.max(0, snap(step20(start0 + delta)));
}

/** New duration when the right edge is dragged by delta seconds. */
function trimmedRight(start0, duration0, delta, snap = (t) => t) {
  const end = snap(Math.max(start0 + MIN_DURATION, step20(start0 + duration0 + delta)));
  return Math.max(MIN_DURATION, end - start0);
}

/** Start, duration and source offset when the left edge is dragged by delta seconds. */
function trimmedLeft({ startSec, durationSec, inOffsetSec, speed }, delta) {
  const d = Math.min(durationSec - MIN_DURATION, Math.max(-startSec, delta));
  return {
    startSec: Math.max(0, step20(startSec + d)),
    durationSec: Math.max(MIN_DURATION, step20(durationSec - d)),
    inOffsetSec: Math.max(0, (inOffsetSec ?? 0) + d * (speed ?? 1)),
  };
}

/**
 * Splits a clip at the playhead; null unless the playhead is more than 0.1 s inside both ends.
 * @returns {[object, object]|null} the shortened clip and the copy holding the rest
 */
function splitClip(clip, playhead, newId) {
  const offset = playhead - clip.startSec;
  // The margin absorbs the rounding of decimal times, so a playhead 0.1 s from an edge is refused.
  const margin = 0.1 + 1e-9;
  if (!(offset > margin) || !(clip.durationSec - offset > margin)) return null;
  const left = { ...clip, durationSec: round10(offset) };
  const right = {
    ...structuredCopy(clip), id: newId, name: `${clip.name} (2)`, startSec: playhead,
    durationSec: round10(clip.durationSec - offset), inOffsetSec: (clip.inOffsetSec ?? 0) + offset * (clip.speed ?? 1),
  };
  return [left, right];
}

/**
 * The silence cut: one copy per speech segment, laid end to end from the clip's start; null when
 * there are fewer than two segments (nothing worth cutting).
 * @param {object} clip
 * @param {{start_sec: number, end_sec: number}[]} segments
 * @param {() => string} nextId
 */
function silenceCut(clip, segments, nextId) {
  if (!Array.isArray(segments) || segments.length < 2) return null;
  let cursor = clip.startSec;
  return segments.map((segment, index) => {
    const startSec = round100(cursor);
    const durationSec = round100(Math.max(0.25, segment.end_sec - segment.start_sec));
    cursor = startSec + durationSec;
    return {
      ...structuredCopy(clip), id: nextId(), name: `${clip.name} #${index + 1}`, startSec, durationSec,
      inOffsetSec: (clip.inOffsetSec ?? 0) + segment.start_sec * (clip.speed ?? 1),
    };
  });
}

/** The local time of a new keyframe: the playhead's offset in the clip, to 0.01 s, within the clip. */
function keyframeTime(playhead, startSec, durationSec) {
  return Math.min(durationSec, Math.max(0, round100(playhead - startSec)));
}

/** The keyframe list with a new keyframe, replacing any within 0.05 s of it, sorted by time. */
function placeKeyframe(keyframes, frame) {
  const kept = (keyframes ?? []).filter((k) => Math.abs(k.timeOffsetSec - frame.timeOffsetSec) > 0.05 + 1e-9);
  return [...kept, frame].sort((a, b) => a.timeOffsetSec - b.timeOffsetSec);
}

/** The timeline's length: the latest clip end, at least 4 s; 10 s without clips. */
function timelineLength(clips) {
  if (!clips.length) return 10;
  return Math.max(4, ...clips.map((clip) => clip.startSec + clip.durationSec));
}

/** Seconds between ruler labels at a zoom. */
function rulerStep(zoom) {
  return zoom >= 75 ? 1 : zoom >= 38 ? 2 : 5;
}

/** Seconds the ruler covers. */
function rulerSpan(total) {
  return Math.max(20, total + 8);
}

/** The playhead time of a click x pixels into the ruler. */
function rulerTime(x, zoom) {
  return Math.max(0, step20(x / zoom));
}

/** MM:SS.cc of a time in seconds. */
function timeCode(seconds) {
  const centis = Math.max(0, Math.round((Number.isFinite(seconds) ? seconds : 0) * 100));
  const pad = (value) => String(value).padStart(2, "0");
  return `${pad(Math.floor(centis / 6000))}:${pad(Math.floor(centis / 100) % 60)}.${pad(centis % 100)}`;
}

function structuredCopy(clip) {
  return JSON.parse(JSON.stringify(clip));
}

export {
  keyframeTime, movedStart, placeKeyframe, rulerSpan, rulerStep, rulerTime, silenceCut, snapTime, splitClip, timeCode,
  timelineLength, trimmedLeft, trimmedRight,
};
