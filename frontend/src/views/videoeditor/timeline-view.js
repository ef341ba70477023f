// The timeline's drawing and its pointer work: ruler with beat ticks, four lanes with their hide
// and mute buttons, clip blocks (waveform, keyframes, name), the playhead, and the drags that move
// and trim clips in 0.05 s steps with the magnet.
import { el } from "../../services/dom.js";
import {
  movedStart, rulerSpan, rulerStep, rulerTime, snapTime, timelineLength, trimmedLeft, trimmedRight,
} from "./timeline-math.js";

const HEADER_PX = 116;
const EDGE_PX = 7;
const MIN_BLOCK_PX = 22;
const LANES = [
  ["video1", "🎬 V1", "#2563eb"], ["video2", "🖼️ V2", "#7c3aed"], ["text", "𝐓 Sub", "#d97706"], ["audio", "🎵 Aud", "#059669"],
];

/**
 * @param {{body: HTMLElement, state: object, media: import("./media.js").MediaStore,
 *          onSelect: (id: string) => void, onSeek: (t: number) => void, onEdit: () => void,
 *          onToggle: (track: string, flag: "hidden"|"muted") => void}} deps
 */
function createTimelineView({ body, state, media, onSelect, onSeek, onEdit, onToggle }) {
  let drag = null;

  function blockFor(clip, color) {
    const zoom = state.zoom;
    const width = Math.max(MIN_BLOCK_PX, clip.durationSec * zoom);
    const block = el("div", { class: "ve-block", "data-id": clip.id, title: clip.name });
    block.style.left = `${clip.startSec * zoom}px`;
    block.style.width = `${width}px`;
    block.style.background = color;
    if (clip.id === state.selectedId) block.classList.add("selected");
    const peaks = media.peaksOf(clip.id);
    if (Array.isArray(peaks) && peaks.length) {
      const wave = el("div", { class: "ve-wave" });
      for (const peak of peaks) {
        const bar = el("span");
        bar.style.height = `${Math.round(Math.max(0.02, Math.min(1, peak)) * 100)}%`;
        wave.append(bar);
      }
      block.append(wave);
    }
    for (const frame of clip.keyframes ?? []) {
      const diamond = el("span", { class: "ve-diamond" }, "◆");
      diamond.style.left = `${frame.timeOffsetSec * zoom}px`;
      block.append(diamond);
    }
    const hasTransition = clip.transitionIn && clip.transitionIn !== "none";
    block.append(el("span", { class: "ve-block-name" }, `${hasTransition ? "✨ " : ""}${clip.name}`));
    block.addEventListener("pointerdown", (event) => startDrag(event, clip, block));
    return block;
  }

  function ruler(span) {
    const zoom = state.zoom;
    const step = rulerStep(zoom);
    const area = el("div", { class: "ve-ruler-area" });
    area.style.width = `${span * zoom}px`;
    for (let t = 0; t <= span; t += step) {
      const label = el("span", { class: "ve-tick" }, `${t}s`);
      label.style.left = `${t * zoom}px`;
      area.append(label);
    }
    for (const beat of state.beats) {
      const tick = el("span", { class: "ve-beat" });
      tick.style.left = `${beat * zoom}px`;
      area.append(tick);
    }
    area.addEventListener("pointerdown", (event) => {
      const x = event.clientX - area.getBoundingClientRect().left;
      onSeek(rulerTime(x, zoom));
    });
    return el("div", { class: "ve-row ve-ruler" }, el("div", { class: "ve-lane-head" }), area);
  }

  function lane([track, label, color], span) {
    const hidden = state.hidden[track];
    const muted = state.muted[track];
    const eye = el("button", { type: "button", class: "ve-mini", "data-track": track, "data-flag": "hidden",
      title: "Masquer la piste" }, hidden ? "🚫" : "👁");
    const mute = el("button", { type: "button", class: "ve-mini", "data-track": track, "data-flag": "muted",
      title: "Couper le son de la piste" }, muted ? "🔇" : "🔊");
    eye.addEventListener("click", () => onToggle(track, "hidden"));
    mute.addEventListener("click", () => onToggle(track, "muted"));
    const area = el("div", { class: "ve-lane-area", "data-track": track });
    area.style.width = `${span * state.zoom}px`;
    for (const clip of state.clips) if (clip.track === track) area.append(blockFor(clip, color));
    return el("div", { class: `ve-row ve-lane${hidden ? " ve-lane-hidden" : ""}` },
      el("div", { class: "ve-lane-head" }, el("span", { class: "ve-lane-label" }, label), eye, mute), area);
  }

  function render() {
    const span = rulerSpan(timelineLength(state.clips));
    const playhead = el("div", { class: "ve-playhead" });
    playhead.style.left = `${HEADER_PX + state.playhead * state.zoom}px`;
    const inner = el("div", { class: "ve-tl-inner" }, ruler(span), ...LANES.map((entry) => lane(entry, span)), playhead);
    inner.style.width = `${HEADER_PX + span * state.zoom}px`;
    body.replaceChildren(inner);
  }

  function movePlayhead() {
    const line = body.querySelector(".ve-playhead");
    if (line) line.style.left = `${HEADER_PX + state.playhead * state.zoom}px`;
  }

  function startDrag(event, clip, block) {
    if (event.button !== 0) return;
    event.preventDefault();
    onSelect(clip.id);
    const offset = event.clientX - block.getBoundingClientRect().left;
    const width = block.getBoundingClientRect().width;
    const mode = offset < EDGE_PX ? "left" : offset > width - EDGE_PX ? "right" : "move";
    drag = { id: clip.id, mode, x0: event.clientX, start0: clip.startSec, duration0: clip.durationSec,
      in0: clip.inOffsetSec ?? 0, speed: clip.speed ?? 1 };
    window.addEventListener("pointermove", onDragMove);
    window.addEventListener("pointerup", endDrag, { once: true });
  }

  function onDragMove(event) {
    if (!drag) return;
    const clip = state.clips.find((c) => c.id === drag.id);
    if (!clip) return;
    const delta = (event.clientX - drag.x0) / state.zoom;
    const snap = (time) => snapTime(time, { enabled: state.snapping, zoom: state.zoom, playhead: state.playhead,
      beats: state.beats, clips: state.clips, exceptId: clip.id });
    if (drag.mode === "move") {
      clip.startSec = movedStart(drag.start0, delta, snap);
    } else if (drag.mode === "right") {
      clip.durationSec = trimmedRight(drag.start0, drag.duration0, delta, snap);
    } else {
      Object.assign(clip, trimmedLeft({ startSec: drag.start0, durationSec: drag.duration0, inOffsetSec: drag.in0,
        speed: drag.speed }, delta));
    }
    onEdit();
  }

  function endDrag() {
    window.removeEventListener("pointermove", onDragMove);
    drag = null;
  }

  return { render, movePlayhead };
}

export { HEADER_PX, createTimelineView };
