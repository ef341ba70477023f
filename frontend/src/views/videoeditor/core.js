// The editor's pure functions, frozen, for the tests that run in the real program.
import { mediaClip, mediaTypeOf, placementFor, textClip } from "./clips.js";
import { clipsToDraw } from "./draw-frame.js";
import {
  beatMarkers, clipAlpha, clipFilter, effectState, karaokeWordIndex, keyBuffer, keyframeValues, textSizePx, transitionState,
} from "./frame-math.js";
import { looksLikeProject, nextClipCounter, readProject, writeProject } from "./project-file.js";
import { chooseAudioType, chooseVideoType, containerOf, exportFormatOf, exportRoute } from "./recording.js";
import { formatSrtTime, parseSrt, writeSrt } from "./srt.js";
import {
  keyframeTime, movedStart, placeKeyframe, silenceCut, snapTime, splitClip, timelineLength, trimmedLeft, trimmedRight,
} from "./timeline-math.js";

const VIDEO_CORE = Object.freeze({
  beatMarkers, chooseAudioType, chooseVideoType, clipAlpha, clipFilter, clipsToDraw, containerOf, effectState, exportFormatOf,
  exportRoute, formatSrtTime, karaokeWordIndex, keyBuffer, keyframeTime, keyframeValues, looksLikeProject, mediaClip,
  mediaTypeOf, movedStart, nextClipCounter, parseSrt, placeKeyframe, placementFor, readProject, silenceCut, snapTime,
  splitClip, textClip, textSizePx, timelineLength, transitionState, trimmedLeft, trimmedRight, writeProject, writeSrt,
});

/** Publishes the core once; a second bundle on the page finds it already there. */
function publishVideoCore() {
  if (typeof window !== "undefined" && !window.__VIDEO_CORE__) {
    Object.defineProperty(window, "__VIDEO_CORE__", { value: VIDEO_CORE, writable: false, configurable: false });
  }
}

export { VIDEO_CORE, publishVideoCore };
