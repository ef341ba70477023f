// Records the montage while it plays: the canvas's picture and the mix's sound. The engine's
// MediaRecorder is used when it can record a canvas; some engines (WebKitGTK with GStreamer 1.22)
// accept the canvas but never hand out a byte of it, so a short trial decides once per page, and
// the fallback grabs JPEG frames and PCM sound itself and writes them as an AVI file.
import { framesAtRate, writeAvi } from "./avi.js";
import { chooseVideoType, containerOf } from "./recording.js";

const VIDEO_BITS_PER_SECOND = 6_500_000;
const TRIAL_MS = 600;
const STOP_WAIT_MS = 6000;
const JPEG_QUALITY = 0.75;

let trial = null;

/** Stops a MediaRecorder and resolves with its data, or with what came when it never stops. */
function stopRecorder(recorder, chunks) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(new Blob(chunks, { type: recorder.mimeType })), STOP_WAIT_MS);
    recorder.addEventListener("stop", () => {
      clearTimeout(timer);
      resolve(new Blob(chunks, { type: recorder.mimeType }));
    }, { once: true });
    try {
      recorder.stop();
    } catch {
      clearTimeout(timer);
      resolve(new Blob(chunks, { type: recorder.mimeType }));
    }
  });
}

/** True when the engine's recorder gives bytes for a canvas (tried once per page). */
function canRecordCanvas() {
  if (!trial) {
    trial = (async () => {
      if (typeof MediaRecorder === "undefined") return false;
      const canvas = document.createElement("canvas");
      canvas.width = 64;
      canvas.height = 64;
      if (typeof canvas.captureStream !== "function") return false;
      const ctx = canvas.getContext("2d");
      const type = chooseVideoType((t) => MediaRecorder.isTypeSupported(t));
      const chunks = [];
      let recorder;
      try {
        recorder = new MediaRecorder(canvas.captureStream(30), type ? { mimeType: type } : {});
      } catch {
        return false;
      }
      recorder.addEventListener("dataavailable", (event) => {
        if (event.data?.size) chunks.push(event.data);
      });
      let frame = 0;
      const paint = setInterval(() => {
        ctx.fillStyle = frame++ % 2 ? "#222" : "#ddd";
        ctx.fillRect(0, 0, 64, 64);
      }, 33);
      recorder.start(200);
      await new Promise((resolve) => setTimeout(resolve, TRIAL_MS));
      const blob = await stopRecorder(recorder, chunks);
      clearInterval(paint);
      return blob.size > 0;
    })().catch(() => false);
  }
  return trial;
}

/** The engine's recorder on the canvas stream with the mix's sound track. */
class StreamRecording {
  #recorder;
  #chunks = [];

  constructor(canvas, fps, mixStream) {
    const stream = canvas.captureStream(fps);
    for (const track of mixStream?.getAudioTracks() ?? []) stream.addTrack(track);
    const type = chooseVideoType((t) => MediaRecorder.isTypeSupported(t));
    this.#recorder = new MediaRecorder(stream, { ...(type ? { mimeType: type } : {}), videoBitsPerSecond: VIDEO_BITS_PER_SECOND });
    this.#recorder.addEventListener("dataavailable", (event) => {
      if (event.data?.size) this.#chunks.push(event.data);
    });
    this.#recorder.start(1000);
  }

  capture() {}

  async stop() {
    const blob = await stopRecorder(this.#recorder, this.#chunks);
    return { blob, ext: containerOf(this.#recorder.mimeType, blob.type) };
  }
}

/** JPEG frames of the canvas and PCM of the mix, written as an AVI file at the end. */
class FrameRecording {
  #canvas;
  #fps;
  #captures = [];
  #pending = null;
  #left = [];
  #right = [];
  #tap = null;
  #silence = null;
  #sampleRate = 48000;
  #lastTime = 0;
  #hearing = false;

  constructor(canvas, fps, mix) {
    this.#canvas = canvas;
    this.#fps = fps;
    const context = mix.context;
    if (context && mix.bus) {
      this.#sampleRate = context.sampleRate;
      this.#tap = context.createScriptProcessor(2048, 2, 2);
      this.#silence = context.createGain();
      this.#silence.gain.value = 0;
      // Sound is kept from the first drawn frame on, so that it starts with the picture.
      this.#tap.addEventListener("audioprocess", (event) => {
        if (!this.#hearing) return;
        const input = event.inputBuffer;
        this.#left.push(new Float32Array(input.getChannelData(0)));
        this.#right.push(new Float32Array(input.numberOfChannels > 1 ? input.getChannelData(1) : input.getChannelData(0)));
      });
      mix.bus.connect(this.#tap);
      this.#tap.connect(this.#silence);
      this.#silence.connect(context.destination);
      this.mixBus = mix.bus;
    }
  }

  /** Grabs the canvas as it shows montage time t, unless the previous grab is still encoding. */
  capture(t) {
    this.#hearing = true;
    this.#lastTime = Math.max(this.#lastTime, t);
    if (this.#pending) return;
    this.#pending = new Promise((resolve) => {
      this.#canvas.toBlob((blob) => resolve(blob), "image/jpeg", JPEG_QUALITY);
    }).then(async (blob) => {
      if (blob) this.#captures.push({ t, bytes: new Uint8Array(await blob.arrayBuffer()) });
      this.#pending = null;
    });
  }

  async stop() {
    if (this.#pending) await this.#pending;
    if (this.#tap) {
      try {
        this.mixBus.disconnect(this.#tap);
      } catch {
        // Already disconnected.
      }
      this.#tap.disconnect();
      this.#silence.disconnect();
    }
    const captures = this.#captures.sort((a, b) => a.t - b.t);
    const duration = Math.max(1 / this.#fps, this.#lastTime);
    // The sound heard after the last frame (while the export noticed the end) is left out.
    const samples = Math.round(duration * this.#sampleRate);
    const joined = (parts) => {
      const out = new Float32Array(Math.min(samples, parts.reduce((sum, part) => sum + part.length, 0)));
      let at = 0;
      for (const part of parts) {
        if (at >= out.length) break;
        out.set(part.subarray(0, out.length - at), at);
        at += part.length;
      }
      return out;
    };
    const bytes = writeAvi({
      width: this.#canvas.width, height: this.#canvas.height, fps: this.#fps, frames: framesAtRate(captures, duration, this.#fps),
      audio: this.#left.length ? { sampleRate: this.#sampleRate, channels: [joined(this.#left), joined(this.#right)] } : null,
    });
    return { blob: new Blob([bytes], { type: "video/x-msvideo" }), ext: "avi" };
  }
}

/**
 * Starts recording the canvas and the mix.
 * @returns {Promise<{capture: (t: number) => void, stop: () => Promise<{blob: Blob, ext: string}>}>}
 */
async function startRecording(canvas, fps, mix) {
  if (await canRecordCanvas()) return new StreamRecording(canvas, fps, mix.stream);
  return new FrameRecording(canvas, fps, mix);
}

export { canRecordCanvas, startRecording };
