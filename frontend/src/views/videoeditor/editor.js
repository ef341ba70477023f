// The video editor: project state, the tool bar's operations, playback, undo and redo, the
// autosave, project and subtitle files. Drawing is draw-frame.js, the timeline timeline-view.js,
// the inspector inspector.js, the export exporter.js.
import { rejectionText } from "../../services/bridge.js";
import { el } from "../../services/dom.js";
import { AudioMix } from "./audio-mix.js";
import { mediaClip, mediaTypeOf, pageClip, placementFor, textClip, textClipName } from "./clips.js";
import { drawFrame } from "./draw-frame.js";
import { cancelExport, runExport } from "./exporter.js";
import { beatMarkers } from "./frame-math.js";
import { renderInspector } from "./inspector.js";
import { buildLayout } from "./layout.js";
import { MediaStore } from "./media.js";
import { INVALID_PROJECT, looksLikeProject, nextClipCounter, readProject, writeProject } from "./project-file.js";
import { chooseAudioType, containerOf } from "./recording.js";
import { parseSrt, writeSrt } from "./srt.js";
import {
  keyframeTime, placeKeyframe, silenceCut, splitClip, timeCode, timelineLength,
} from "./timeline-math.js";
import { createTimelineView } from "./timeline-view.js";

const AUTOSAVE_KEY = "autosave_video_v1";
const AUTOSAVE_MS = 3000;
const UNDO_LIMIT = 30;
const PREROLL_MS = 8000;
const VIDEO_FILTER = [{ name: "Vidéos & Images", extensions: ["mp4", "webm", "mov", "mkv", "avi", "png", "jpg", "jpeg", "webp"] }];
const AUDIO_FILTER = [{ name: "Audio", extensions: ["mp3", "wav", "ogg", "m4a", "flac"] }];
const SUBTITLE_FILTER = [{ name: "Sous-titres", extensions: ["srt", "vtt"] }];
const PROJECT_FILTER = [{ name: "Projet Vidéo Velmarix", extensions: ["velmarix-vid"] }];

const round1 = (value) => Math.round(value * 10) / 10;
const fileNameOf = (path) => String(path).split(/[\\/]/).pop() || String(path);

/**
 * Mounts the editor into `root`.
 * @param {HTMLElement} root
 * @param {{backend: any, showToast: (text: string) => void, downloadBlob: (blob: Blob, name: string) => Promise<unknown>,
 *          isActive: () => boolean}} deps
 */
function mountVideoEditor(root, { backend, showToast, downloadBlob, isActive }) {
  const ui = buildLayout(root);
  const state = {
    clips: [], selectedId: null, counter: 1, playhead: 0, playing: false, exporting: false, cancelRequested: false,
    zoom: 52, width: 1280, height: 720, fps: 30, name: "Mon montage", projectId: `vid_${Date.now()}`, snapping: true,
    beats: [], hidden: { video1: false, video2: false, text: false, audio: false },
    muted: { video1: false, video2: false, text: false, audio: false }, mic: null, undo: [], redo: [],
  };
  const mix = new AudioMix();
  const ctx2d = ui.canvas.getContext("2d");
  const workCanvases = new Map();
  let autosaveTimer = 0;
  let redrawQueued = false;

  const media = new MediaStore({ backend, mix, onChange: (what) => (what === "frame" ? drawCurrentFrame() : scheduleRender()) });
  const timeline = createTimelineView({
    body: ui.timelineBody, state, media,
    onSelect: (id) => {
      takeSnapshot();
      select(id);
    },
    onSeek: (t) => seek(t),
    onEdit: () => {
      timeline.render();
      syncMedia();
      drawCurrentFrame();
    },
    onToggle: (track, flag) => {
      state[flag][track] = !state[flag][track];
      renderAll();
    },
  });

  const nextId = () => `vc_${state.counter++}`;
  const selected = () => state.clips.find((clip) => clip.id === state.selectedId) ?? null;
  const total = () => timelineLength(state.clips);

  // ---- drawing -------------------------------------------------------------------------------
  function workCanvas(width, height) {
    const key = `${width}x${height}`;
    let entry = workCanvases.get(key);
    if (!entry) {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      entry = { canvas, ctx: canvas.getContext("2d", { willReadFrequently: true }) };
      workCanvases.set(key, entry);
    }
    return entry;
  }

  function drawCurrentFrame() {
    if (ui.canvas.width !== state.width) ui.canvas.width = state.width;
    if (ui.canvas.height !== state.height) ui.canvas.height = state.height;
    drawFrame(ctx2d, { width: state.width, height: state.height, clips: state.clips, hidden: state.hidden, t: state.playhead,
      pictureOf: (clip) => media.pictureOf(clip), workCanvas });
    ui.timeCode.textContent = `${timeCode(state.playhead)} / ${timeCode(total())}`;
  }

  function renderInspectorNow() {
    renderInspector(ui.inspector, selected(), {
      onChange: () => {
        timeline.render();
        syncMedia();
        drawCurrentFrame();
      },
      onKeyframe: addKeyframe,
      onClearKeyframes: () => {
        const clip = selected();
        if (!clip) return;
        clip.keyframes = [];
        renderAll();
      },
      onProxy: makeProxy,
    });
  }

  function renderAll() {
    ui.empty.hidden = state.clips.length > 0;
    ui.buttons.magnet.classList.toggle("active", state.snapping);
    timeline.render();
    renderInspectorNow();
    syncMedia();
    drawCurrentFrame();
  }

  function scheduleRender() {
    if (redrawQueued) return;
    redrawQueued = true;
    requestAnimationFrame(() => {
      redrawQueued = false;
      timeline.render();
      drawCurrentFrame();
    });
  }

  function select(id) {
    state.selectedId = id;
    timeline.render();
    renderInspectorNow();
  }

  // ---- playback ------------------------------------------------------------------------------
  function syncMedia() {
    for (const clip of state.clips) {
      const entry = media.get(clip.id);
      const element = entry?.element;
      if (!element) continue;
      const level = state.muted[clip.track] ? 0 : Math.max(0, (clip.volume ?? 100) / 100);
      mix.setLevel(element, level);
      const rate = Math.min(4, Math.max(0.25, clip.speed ?? 1));
      if (element.playbackRate !== rate) element.playbackRate = rate;
      const expected = (clip.inOffsetSec ?? 0) + (state.playhead - clip.startSec) * (clip.speed ?? 1);
      const inside = state.playhead >= clip.startSec && state.playhead < clip.startSec + clip.durationSec;
      const off = Math.abs(element.currentTime - expected);
      if (state.playing && inside) {
        if (off > 0.25) element.currentTime = Math.max(0, expected);
        if (element.paused) element.play().catch(() => {});
      } else {
        if (!element.paused) element.pause();
        if (inside && off > 0.08) element.currentTime = Math.max(0, expected);
      }
    }
  }

  const playback = {
    onFrame: null,
    lastTick: 0,
    play() {
      if (state.playing) return;
      mix.ensure();
      if (state.playhead >= total() - 0.01) state.playhead = 0;
      state.playing = true;
      ui.buttons.play.textContent = "⏸ Pause";
      this.lastTick = performance.now();
      requestAnimationFrame((now) => this.tick(now));
    },
    pause() {
      state.playing = false;
      ui.buttons.play.textContent = "▶️ Lecture";
      syncMedia();
      drawCurrentFrame();
    },
    stop() {
      this.pause();
      seek(0);
    },
    /**
     * Puts every element at the point its clip will play first and waits (bounded) until each can
     * play, so that a recording does not start on media still buffering.
     */
    async preroll(timeoutMs = PREROLL_MS) {
      const waits = [];
      for (const clip of state.clips) {
        const element = media.get(clip.id)?.element;
        if (!element) continue;
        const target = (clip.inOffsetSec ?? 0) + Math.max(0, state.playhead - clip.startSec) * (clip.speed ?? 1);
        if (Math.abs(element.currentTime - target) > 0.08) element.currentTime = target;
        if (element.readyState < 3) {
          waits.push(new Promise((resolve) => {
            element.addEventListener("canplay", resolve, { once: true });
            element.addEventListener("error", resolve, { once: true });
          }));
        }
      }
      await Promise.race([Promise.all(waits), new Promise((resolve) => setTimeout(resolve, timeoutMs))]);
    },
    tick(now) {
      if (!state.playing) return;
      const elapsed = Math.max(0, (now - this.lastTick) / 1000);
      this.lastTick = now;
      state.playhead = Math.min(total(), state.playhead + elapsed);
      syncMedia();
      drawCurrentFrame();
      timeline.movePlayhead();
      this.onFrame?.(state.playhead);
      if (state.playhead >= total()) {
        this.pause();
        return;
      }
      requestAnimationFrame((next) => this.tick(next));
    },
  };

  function seek(t) {
    state.playhead = Math.max(0, t);
    timeline.movePlayhead();
    syncMedia();
    drawCurrentFrame();
  }

  // ---- undo, redo, autosave ------------------------------------------------------------------
  const clipsText = () => JSON.stringify(state.clips);

  function takeSnapshot() {
    state.undo.push(clipsText());
    if (state.undo.length > UNDO_LIMIT) state.undo.shift();
    state.redo = [];
    scheduleAutosave();
  }

  function restoreClips(text) {
    state.clips = JSON.parse(text);
    const ids = new Set(state.clips.map((clip) => clip.id));
    media.keepOnly(ids);
    if (state.selectedId && !ids.has(state.selectedId)) state.selectedId = null;
    for (const clip of state.clips) if (!media.has(clip.id)) media.load(clip);
    renderAll();
  }

  function undo() {
    if (!state.undo.length) return;
    state.redo.push(clipsText());
    restoreClips(state.undo.pop());
  }

  function redo() {
    if (!state.redo.length) return;
    state.undo.push(clipsText());
    restoreClips(state.redo.pop());
  }

  const projectText = () => writeProject({ id: state.projectId, name: state.name, width: state.width, height: state.height,
    fps: state.fps, playheadSec: state.playhead, clips: state.clips });

  function scheduleAutosave() {
    clearTimeout(autosaveTimer);
    autosaveTimer = setTimeout(() => {
      if (!state.clips.length) return;
      backend.storeSet(AUTOSAVE_KEY, projectText()).catch(() => {});
    }, AUTOSAVE_MS);
  }

  // ---- projects ------------------------------------------------------------------------------
  function applyProject(project, { keepName }) {
    if (!keepName) state.name = project.name;
    state.projectId = project.id;
    state.width = project.width;
    state.height = project.height;
    state.fps = project.fps;
    state.playhead = project.playheadSec;
    state.clips = project.clips;
    state.counter = nextClipCounter(project.clips);
    state.undo = [];
    state.redo = [];
    state.beats = [];
    media.keepOnly(new Set());
    syncSelects();
    for (const clip of state.clips) media.load(clip);
  }

  function syncSelects() {
    const value = `${state.width}x${state.height}`;
    if ([...ui.resolution.options].some((option) => option.value === value)) ui.resolution.value = value;
    const fps = String(state.fps);
    if ([...ui.fps.options].some((option) => option.value === fps)) ui.fps.value = fps;
  }

  async function openProjectPath(path) {
    try {
      const project = readProject(await backend.readTextFile(path));
      applyProject(project, { keepName: false });
      state.selectedId = state.clips[0]?.id ?? null;
      renderAll();
      showToast(`Projet « ${state.name} » chargé !`);
    } catch (error) {
      showToast(rejectionText(error));
    }
  }

  async function recoverAutosave() {
    try {
      const text = await backend.storeGet(AUTOSAVE_KEY, "");
      if (typeof text !== "string") throw INVALID_PROJECT;
      applyProject(readProject(text), { keepName: true });
      state.selectedId = null;
      renderAll();
      showToast("Dernier projet restauré !");
    } catch (error) {
      showToast(rejectionText(error));
    }
  }

  async function offerRecovery() {
    try {
      const text = await backend.storeGet(AUTOSAVE_KEY, "");
      ui.buttons.recover.hidden = !looksLikeProject(text);
    } catch {
      ui.buttons.recover.hidden = true;
    }
  }

  // ---- adding clips --------------------------------------------------------------------------
  async function addMediaPath(path) {
    let name = fileNameOf(path);
    try {
      const file = await backend.readFileDirect(path);
      if (file?.name) name = String(file.name);
    } catch {
      // The path's last part names the file when it cannot be read here.
    }
    const mediaType = mediaTypeOf(name);
    takeSnapshot();
    const clip = mediaClip({ id: nextId(), fileName: name, sourcePath: path, mediaType, ...placementFor(mediaType, state.clips) });
    state.clips.push(clip);
    renderAll();
    const duration = await media.load(clip);
    if (duration > 0 && mediaType !== "image") {
      clip.durationSec = Math.max(0.2, round1(duration));
      renderAll();
    }
    showToast(`Ajouté : ${name}`);
  }

  async function pickAndAdd(filters) {
    const paths = await backend.pickFile(filters, true);
    for (const path of paths) await addMediaPath(path);
  }

  function addTitle() {
    const text = window.prompt("Texte du titre / sous-titre :", "MON TITRE");
    if (text === null) return;
    takeSnapshot();
    const clip = textClip({ id: nextId(), name: textClipName("𝐓", text), text, startSec: state.playhead, durationSec: 4,
      fontSize: 54, fadeSec: 0.2 });
    state.clips.push(clip);
    state.selectedId = clip.id;
    renderAll();
  }

  const hasSource = (clip) => Boolean(clip?.sourcePath) && clip.mediaType !== "text";

  async function autoSubtitles() {
    const current = selected();
    const source = hasSource(current) ? current
      : state.clips.find((clip) => hasSource(clip) && (clip.mediaType === "video" || clip.mediaType === "audio"));
    if (!source) {
      showToast("Ajoutez d’abord une vidéo ou un audio.");
      return;
    }
    showToast("Détection des phrases parlées en cours…");
    try {
      const segments = await backend.videoDetectSpeech(source.sourcePath);
      if (!Array.isArray(segments) || !segments.length) {
        showToast("Aucun segment parlé détecté.");
        return;
      }
      takeSnapshot();
      segments.forEach((segment, i) => {
        state.clips.push(textClip({ id: nextId(), name: `💬 Sub #${i + 1}`, text: `Phrase ${i + 1}`,
          startSec: source.startSec + segment.start_sec, durationSec: Math.max(0.4, segment.end_sec - segment.start_sec),
          fontSize: 48, fadeSec: 0.1 }));
      });
      renderAll();
      showToast(`${segments.length} sous-titres synchronisés créés ! Cliquez "💬 Éditer subs" pour taper le texte.`);
    } catch (error) {
      showToast(`Erreur : ${rejectionText(error)}`);
    }
  }

  function openSubtitleEditor() {
    const texts = state.clips.filter((clip) => clip.mediaType === "text").sort((a, b) => a.startSec - b.startSec);
    if (!texts.length) {
      showToast("Aucun sous-titre ou titre sur la timeline.");
      return;
    }
    takeSnapshot();
    ui.subsList.replaceChildren(...texts.map((clip) => {
      const input = el("input", { type: "text", class: "vone-input", "data-id": clip.id });
      input.value = clip.text ?? "";
      input.addEventListener("input", () => {
        clip.text = input.value;
        clip.name = textClipName("💬", input.value);
        drawCurrentFrame();
      });
      return el("div", { class: "ve-subs-row" }, el("span", { class: "ve-subs-time" }, timeCode(clip.startSec)), input);
    }));
    ui.subsOverlay.hidden = false;
    ui.subsList.querySelector("input")?.focus();
  }

  async function importSrt() {
    const [path] = await backend.pickFile(SUBTITLE_FILTER, false);
    if (!path) return;
    try {
      const cues = parseSrt(await backend.readTextFile(path));
      if (!cues.length) {
        showToast("Aucun sous-titre valide.");
        return;
      }
      takeSnapshot();
      for (const cue of cues) {
        const name = cue.text.trim() ? textClipName("💬", cue.text) : `💬 ${cue.number}`;
        state.clips.push(textClip({ id: nextId(), name, text: cue.text, startSec: cue.start,
          durationSec: Math.max(0.3, cue.end - cue.start), fontSize: 50, fadeSec: 0 }));
      }
      renderAll();
      showToast(`${cues.length} sous-titres importés !`);
    } catch (error) {
      showToast(`Erreur : ${rejectionText(error)}`);
    }
  }

  async function exportSrt() {
    const cues = state.clips.filter((clip) => clip.mediaType === "text" && String(clip.text ?? "").trim())
      .sort((a, b) => a.startSec - b.startSec)
      .map((clip) => ({ start: clip.startSec, end: clip.startSec + clip.durationSec, text: clip.text }));
    if (!cues.length) {
      showToast("Aucun sous-titre à exporter.");
      return;
    }
    await downloadBlob(new Blob([writeSrt(cues)], { type: "text/plain; charset=utf-8" }), "sous-titres.srt");
  }

  async function removeSilences() {
    const current = selected();
    const clip = hasSource(current) ? current : state.clips.find((c) => hasSource(c) && c.mediaType === "video");
    if (!clip) {
      showToast("Sélectionnez un clip vidéo ou audio.");
      return;
    }
    showToast("Suppression automatique des silences…");
    try {
      const segments = await backend.videoDetectSpeech(clip.sourcePath);
      const copies = silenceCut(clip, segments, nextId);
      if (!copies) {
        showToast("Aucun silence significatif détecté.");
        return;
      }
      takeSnapshot();
      state.clips = state.clips.filter((c) => c.id !== clip.id).concat(copies);
      for (const copy of copies) media.copy(clip.id, copy.id).then(() => media.keepOnly(new Set(state.clips.map((c) => c.id))));
      state.selectedId = copies[0].id;
      renderAll();
      showToast(`${copies.length} séquences dynamiques conservées sans silences !`);
    } catch (error) {
      showToast(`Erreur : ${rejectionText(error)}`);
    }
  }

  async function detectBeats() {
    const current = selected();
    const clip = hasSource(current) ? current : state.clips.find(hasSource);
    if (!clip) {
      showToast("Sélectionnez un clip audio ou vidéo.");
      return;
    }
    let peaks = media.peaksOf(clip.id);
    if (!Array.isArray(peaks) || !peaks.length) {
      try {
        peaks = await backend.videoExtractPeaks(clip.sourcePath, 180);
      } catch {
        showToast("Aucune piste audio analysable.");
        return;
      }
    }
    state.beats = beatMarkers(peaks, clip.durationSec).map((t) => Math.round((t + clip.startSec) * 100) / 100);
    timeline.render();
    showToast(`${state.beats.length} repères de rythme (jaunes) ajoutés sur la règle !`);
  }

  async function toggleMicrophone() {
    if (state.mic) {
      state.mic.recorder.stop();
      return;
    }
    mix.ensure();
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    } catch {
      showToast("Micro indisponible ou refusé.");
      return;
    }
    const type = typeof MediaRecorder === "undefined" ? "" : chooseAudioType((t) => MediaRecorder.isTypeSupported(t));
    let recorder;
    try {
      recorder = new MediaRecorder(stream, type ? { mimeType: type } : {});
    } catch {
      stream.getTracks().forEach((track) => track.stop());
      showToast("Micro indisponible ou refusé.");
      return;
    }
    const chunks = [];
    const startSec = state.playhead;
    const began = performance.now();
    recorder.addEventListener("dataavailable", (event) => {
      if (event.data?.size) chunks.push(event.data);
    });
    recorder.addEventListener("stop", async () => {
      stream.getTracks().forEach((track) => track.stop());
      state.mic = null;
      ui.buttons.mic.textContent = "🔴 Micro";
      const blob = new Blob(chunks, { type: recorder.mimeType || `audio/${containerOf(recorder.mimeType)}` });
      takeSnapshot();
      const clip = pageClip({ id: nextId(), track: "audio", name: "🎙️ Voix-off", mediaType: "audio", startSec,
        durationSec: Math.max(0.5, round1((performance.now() - began) / 1000)) });
      clip.fadeInSec = 0.1;
      clip.fadeOutSec = 0.1;
      state.clips.push(clip);
      await media.adopt(clip.id, { kind: "audio", url: URL.createObjectURL(blob) });
      renderAll();
      showToast("Voix-off ajoutée !");
    });
    recorder.start(500);
    state.mic = { recorder };
    ui.buttons.mic.textContent = "⏹ Stop";
    if (!state.playing) playback.play();
  }

  // ---- clip operations -----------------------------------------------------------------------
  function splitSelected() {
    const clip = selected();
    const parts = clip ? splitClip(clip, state.playhead, `vc_${state.counter}`) : null;
    if (!parts) {
      showToast("Placez le curseur rouge sur le clip.");
      return;
    }
    state.counter += 1;
    takeSnapshot();
    const at = state.clips.indexOf(clip);
    state.clips.splice(at, 1, parts[0], parts[1]);
    media.copy(clip.id, parts[1].id);
    renderAll();
  }

  function duplicateSelected() {
    const clip = selected();
    if (!clip) return;
    takeSnapshot();
    const copy = { ...JSON.parse(JSON.stringify(clip)), id: nextId(), name: `${clip.name} (copie)`,
      startSec: clip.startSec + clip.durationSec };
    state.clips.splice(state.clips.indexOf(clip) + 1, 0, copy);
    media.copy(clip.id, copy.id);
    renderAll();
  }

  function detachSelected() {
    const clip = selected();
    if (!clip || clip.mediaType !== "video") {
      showToast("Sélectionnez un clip vidéo.");
      return;
    }
    takeSnapshot();
    const audio = pageClip({ id: nextId(), track: "audio", name: `🔊 ${clip.name}`, mediaType: "audio",
      startSec: clip.startSec, durationSec: clip.durationSec, sourcePath: clip.sourcePath });
    Object.assign(audio, { inOffsetSec: clip.inOffsetSec ?? 0, volume: clip.volume ?? 100, speed: clip.speed ?? 1 });
    clip.volume = 0;
    state.clips.push(audio);
    media.copy(clip.id, audio.id, "audio");
    renderAll();
  }

  function freezeFrame() {
    drawCurrentFrame();
    const url = ui.canvas.toDataURL("image/png");
    takeSnapshot();
    const clip = pageClip({ id: nextId(), track: "video2", name: "❄️ Arrêt image", mediaType: "image",
      startSec: state.playhead, durationSec: 3 });
    state.clips.push(clip);
    media.adopt(clip.id, { kind: "image", url });
    renderAll();
  }

  function saveFrame() {
    drawCurrentFrame();
    ui.canvas.toBlob((blob) => {
      if (blob) downloadBlob(blob, `${state.name}-miniature.png`);
    }, "image/png");
  }

  function deleteSelected() {
    const clip = selected();
    if (!clip) return;
    takeSnapshot();
    state.clips = state.clips.filter((c) => c !== clip);
    media.keepOnly(new Set(state.clips.map((c) => c.id)));
    state.selectedId = null;
    renderAll();
  }

  function addKeyframe() {
    const clip = selected();
    if (!clip) return;
    const t = keyframeTime(state.playhead, clip.startSec, clip.durationSec);
    clip.keyframes = placeKeyframe(clip.keyframes, { timeOffsetSec: t, x: clip.xOffset ?? 0, y: clip.yOffset ?? 0,
      scale: clip.scale ?? 100, rotation: clip.rotationDeg ?? 0, opacity: clip.opacity ?? 100 });
    renderAll();
    showToast(`Image clé posée à ${t.toFixed(1)}s !`);
  }

  async function makeProxy() {
    const clip = selected();
    if (!clip?.sourcePath || clip.mediaType !== "video") return;
    showToast("Création du proxy 720p fluide…");
    try {
      const proxy = await backend.videoGenerateProxy(clip.sourcePath);
      await media.replaceUrl(clip.id, await backend.mediaStreamUrl(proxy));
      syncMedia();
      showToast("Proxy 720p activé !");
    } catch (error) {
      showToast(`Proxy : ${rejectionText(error)}`);
    }
  }

  // ---- wiring --------------------------------------------------------------------------------
  const banner = {
    show(text) {
      ui.bannerText.textContent = text;
      ui.banner.hidden = false;
    },
    hide() {
      ui.banner.hidden = true;
    },
  };
  const exportNow = () => runExport({ state, backend, mix, canvas: ui.canvas, banner, playback, downloadBlob, showToast });

  const actions = {
    addVideo: () => pickAndAdd(VIDEO_FILTER),
    import: () => pickAndAdd(VIDEO_FILTER),
    addAudio: () => pickAndAdd(AUDIO_FILTER),
    addTitle,
    autoSubs: autoSubtitles,
    editSubs: openSubtitleEditor,
    silences: removeSilences,
    beats: detectBeats,
    mic: toggleMicrophone,
    undo,
    redo,
    split: splitSelected,
    duplicate: duplicateSelected,
    detach: detachSelected,
    freeze: freezeFrame,
    snapshot: saveFrame,
    magnet: () => {
      state.snapping = !state.snapping;
      ui.buttons.magnet.classList.toggle("active", state.snapping);
    },
    delete: deleteSelected,
    open: async () => {
      const [path] = await backend.pickFile(PROJECT_FILTER, false);
      if (path) await openProjectPath(path);
    },
    save: () => downloadBlob(new Blob([projectText()], { type: "application/json" }), `${state.name}.velmarix-vid`),
    importSrt,
    exportSrt,
    export: exportNow,
    recover: recoverAutosave,
    play: () => (state.playing ? playback.pause() : playback.play()),
    stop: () => playback.stop(),
    cancelExport: () => cancelExport(state, backend),
    closeSubs: () => {
      ui.subsOverlay.hidden = true;
      renderAll();
    },
  };
  root.addEventListener("click", (event) => {
    const target = event.target instanceof Element ? event.target.closest("[data-ve]") : null;
    const action = target && actions[target.dataset.ve];
    if (!action) return;
    Promise.resolve(action()).catch((error) => showToast(`Erreur : ${rejectionText(error)}`));
  });
  ui.resolution.addEventListener("change", () => {
    const [width, height] = ui.resolution.value.split("x").map(Number);
    state.width = width;
    state.height = height;
    drawCurrentFrame();
  });
  ui.fps.addEventListener("change", () => {
    state.fps = Number(ui.fps.value);
  });
  ui.zoom.addEventListener("input", () => {
    state.zoom = Number(ui.zoom.value);
    timeline.render();
  });

  document.addEventListener("keydown", (event) => {
    if (!isActive() || !root.isConnected || root.offsetParent === null) return;
    const target = event.target;
    if (target instanceof HTMLElement && (target.closest("input, textarea, select") || target.isContentEditable)) return;
    const command = event.ctrlKey || event.metaKey;
    const key = event.key.toLowerCase();
    if (command && key === "z") actions.undo();
    else if (command && key === "y") actions.redo();
    else if (command || event.altKey) return;
    else if (event.key === " ") actions.play();
    else if (key === "s") actions.split();
    else if (event.key === "Delete") actions.delete();
    else return;
    event.preventDefault();
  });

  // A canvas that was out of sight (another app shown, a resized window) may come back blank.
  if (typeof ResizeObserver === "function") new ResizeObserver(() => drawCurrentFrame()).observe(ui.canvas);
  renderAll();
  offerRecovery();
  return { addMediaPath, openProjectPath };
}

export { mountVideoEditor };
