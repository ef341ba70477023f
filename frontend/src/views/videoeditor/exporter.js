// The export: a save dialog, the montage recorded while it plays from 0 (picture and sound), then
// either the recording written as it is (a WebM target recorded as WebM) or ffmpeg's encoding
// with its progress, cancel and the fallback that saves the recording itself.
import { rejectionText } from "../../services/bridge.js";
import { startRecording } from "./recorder.js";
import { exportFormatOf, exportRoute } from "./recording.js";
import { timeCode, timelineLength } from "./timeline-math.js";

const EXPORT_FILTERS = [
  { name: "Vidéo MP4 (H.264 universel)", extensions: ["mp4"] },
  { name: "Vidéo WebM", extensions: ["webm"] },
  { name: "GIF animé", extensions: ["gif"] },
  { name: "Audio MP3", extensions: ["mp3"] },
];
const BANNER_MS = 150;
const STATUS_MS = 300;
const CRF = 21;
const CONTAINER_LABELS = { webm: "WebM", mp4: "MP4", avi: "AVI" };

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * @param {{state: object, backend: any, mix: import("./audio-mix.js").AudioMix, canvas: HTMLCanvasElement,
 *          banner: {show: (text: string) => void, hide: () => void}, playback: any,
 *          downloadBlob: (blob: Blob, name: string) => Promise<unknown>, showToast: (text: string) => void}} deps
 */
async function runExport({ state, backend, mix, canvas, banner, playback, downloadBlob, showToast }) {
  if (!state.clips.length || state.exporting) return;
  state.exporting = true;
  mix.ensure();
  try {
    const path = await backend.saveFilePath(`${state.name}.mp4`, EXPORT_FILTERS);
    if (!path) return;
    const format = exportFormatOf(path);
    state.cancelRequested = false;
    playback.stop();
    banner.show("⏳ Exportation…");
    const total = timelineLength(state.clips);
    await playback.preroll();
    const recording = await startRecording(canvas, state.fps, mix);
    playback.onFrame = (t) => recording.capture(t);
    playback.play();
    while (!state.cancelRequested && state.playing && state.playhead < total - 0.05) {
      banner.show(`⏳ Rendu aperçu : ${timeCode(state.playhead)} / ${timeCode(total)}`);
      await wait(BANNER_MS);
    }
    playback.pause();
    playback.onFrame = null;
    const { blob, ext } = await recording.stop();
    if (state.cancelRequested) {
      showToast("Exportation annulée.");
      return;
    }
    if (exportRoute(format, ext) === "direct") {
      // The Blob as it is: the bridge sends the recording in pieces, never as one Base64 text.
      await backend.writeBase64File(path, blob);
      showToast("Export WebM terminé !");
      return;
    }
    await encode({ state, backend, banner, showToast, path, format, blob, ext, total }).catch(async (error) => {
      banner.hide();
      await downloadBlob(blob, `${state.name}.${ext}`);
      showToast(`Exporté en ${CONTAINER_LABELS[ext] ?? ext.toUpperCase()} : ${rejectionText(error)}`);
    });
  } catch (error) {
    showToast(`Erreur : ${rejectionText(error)}`);
  } finally {
    playback.onFrame = null;
    banner.hide();
    state.exporting = false;
  }
}

async function encode({ state, backend, banner, showToast, path, format, blob, ext, total }) {
  const ffmpeg = await backend.mediaFfmpegStatus();
  if (!ffmpeg) {
    banner.show("⬇️ Préparation encodeur FFmpeg…");
    await backend.mediaInstallFfmpeg();
  }
  banner.show("⚙️ Encodage MP4 H.264 / FFmpeg…");
  // The recording goes as it is: the bridge sends a Blob's bytes in pieces, never the whole file at once.
  const inputPath = await backend.videoSaveTempBlob(blob, ext);
  // A cancel pressed before the encoder started ends the export here.
  if (state.cancelRequested) {
    showToast("Exportation annulée.");
    return;
  }
  let polling = true;
  const poll = (async () => {
    while (polling) {
      await wait(STATUS_MS);
      if (!polling) break;
      try {
        const status = await backend.videoExportStatus();
        if (polling && status?.running) banner.show(`⚙️ ${status.message}`);
      } catch {
        // The next poll tries again.
      }
    }
  })();
  let result;
  try {
    result = await backend.videoExportFfmpeg({
      inputPath, outputPath: path, format, width: state.width, height: state.height, fps: state.fps, crf: CRF,
      durationSec: total, cleanupInput: true,
    });
  } finally {
    polling = false;
    await poll;
  }
  if (result?.ok) showToast(`Export réussi : ${path}`);
  else if (result?.cancelled) showToast("Exportation annulée.");
  else showToast(result?.message || "Erreur FFmpeg.");
}

/** "🛑 Annuler": the recording stops at its next step; a running encoding is killed. */
async function cancelExport(state, backend) {
  state.cancelRequested = true;
  try {
    await backend.videoExportCancel();
  } catch {
    // Nothing was encoding.
  }
}

export { EXPORT_FILTERS, cancelExport, runExport };
