// A small AVI writer: Motion-JPEG frames and 16-bit PCM sound, interleaved, with an index. The
// editor falls back to it when the engine's recorder cannot record a canvas; ffmpeg reads the
// result like any other recording.

const AVIF_HASINDEX = 0x10;
const AVIIF_KEYFRAME = 0x10;

/** 16-bit little-endian PCM of planar float channels, interleaved. */
function pcm16(channels) {
  const count = channels.length ? channels[0].length : 0;
  const out = new Uint8Array(count * channels.length * 2);
  const view = new DataView(out.buffer);
  let at = 0;
  for (let i = 0; i < count; i += 1) {
    for (const channel of channels) {
      const sample = Math.max(-1, Math.min(1, channel[i] || 0));
      view.setInt16(at, sample < 0 ? Math.round(sample * 0x8000) : Math.round(sample * 0x7fff), true);
      at += 2;
    }
  }
  return out;
}

class ByteWriter {
  constructor(size) {
    this.bytes = new Uint8Array(size);
    this.view = new DataView(this.bytes.buffer);
    this.at = 0;
  }
  fourcc(text) { for (let i = 0; i < 4; i += 1) this.bytes[this.at + i] = text.charCodeAt(i); this.at += 4; }
  u32(value) { this.view.setUint32(this.at, value >>> 0, true); this.at += 4; }
  i32(value) { this.view.setInt32(this.at, value, true); this.at += 4; }
  u16(value) { this.view.setUint16(this.at, value, true); this.at += 2; }
  data(bytes) { this.bytes.set(bytes, this.at); this.at += bytes.length; if (bytes.length % 2) this.bytes[this.at++] = 0; }
}

const padded = (size) => size + (size % 2);

/**
 * An AVI file of JPEG frames at a constant rate, with optional stereo or mono PCM sound.
 * @param {{width: number, height: number, fps: number, frames: Uint8Array[],
 *          audio?: {sampleRate: number, channels: Float32Array[]}|null}} input
 * @returns {Uint8Array}
 */
function writeAvi({ width, height, fps, frames, audio = null }) {
  const hasAudio = Boolean(audio && audio.channels.length && audio.channels[0].length);
  const channelCount = hasAudio ? audio.channels.length : 0;
  const blockAlign = channelCount * 2;
  const pcm = hasAudio ? pcm16(audio.channels) : new Uint8Array(0);
  const totalSamples = hasAudio ? audio.channels[0].length : 0;
  // Sound is cut into one piece per frame so that the two streams stay interleaved.
  const pieces = [];
  for (let i = 0; i < frames.length; i += 1) {
    const from = Math.floor((i * totalSamples) / frames.length) * blockAlign;
    const to = i === frames.length - 1 ? pcm.length : Math.floor(((i + 1) * totalSamples) / frames.length) * blockAlign;
    pieces.push(hasAudio ? pcm.subarray(from, to) : null);
  }
  const chunks = [];
  frames.forEach((frame, i) => {
    chunks.push(["00dc", frame]);
    if (pieces[i] && pieces[i].length) chunks.push(["01wb", pieces[i]]);
  });
  const moviSize = 4 + chunks.reduce((sum, [, data]) => sum + 8 + padded(data.length), 0);
  const strlVideo = 4 + (8 + 56) + (8 + 40);
  const strlAudio = hasAudio ? 4 + (8 + 56) + (8 + 18) : 0;
  const hdrlSize = 4 + (8 + 56) + (8 + strlVideo) + (hasAudio ? 8 + strlAudio : 0);
  const idxSize = chunks.length * 16;
  const riffSize = 4 + (8 + hdrlSize) + (8 + moviSize) + (8 + idxSize);
  const largest = frames.reduce((max, frame) => Math.max(max, frame.length), 0);
  const w = new ByteWriter(8 + riffSize);

  w.fourcc("RIFF"); w.u32(riffSize); w.fourcc("AVI ");
  w.fourcc("LIST"); w.u32(hdrlSize); w.fourcc("hdrl");
  w.fourcc("avih"); w.u32(56);
  w.u32(Math.round(1e6 / fps)); w.u32(0); w.u32(0); w.u32(AVIF_HASINDEX); w.u32(frames.length); w.u32(0);
  w.u32(hasAudio ? 2 : 1); w.u32(largest); w.u32(width); w.u32(height); w.u32(0); w.u32(0); w.u32(0); w.u32(0);

  w.fourcc("LIST"); w.u32(strlVideo); w.fourcc("strl");
  w.fourcc("strh"); w.u32(56);
  w.fourcc("vids"); w.fourcc("MJPG"); w.u32(0); w.u16(0); w.u16(0); w.u32(0); w.u32(1); w.u32(fps); w.u32(0);
  w.u32(frames.length); w.u32(largest); w.i32(-1); w.u32(0); w.u16(0); w.u16(0); w.u16(width); w.u16(height);
  w.fourcc("strf"); w.u32(40);
  w.u32(40); w.i32(width); w.i32(height); w.u16(1); w.u16(24); w.fourcc("MJPG"); w.u32(width * height * 3);
  w.u32(0); w.u32(0); w.u32(0); w.u32(0);

  if (hasAudio) {
    w.fourcc("LIST"); w.u32(strlAudio); w.fourcc("strl");
    w.fourcc("strh"); w.u32(56);
    w.fourcc("auds"); w.u32(0); w.u32(0); w.u16(0); w.u16(0); w.u32(0); w.u32(blockAlign);
    w.u32(audio.sampleRate * blockAlign); w.u32(0); w.u32(totalSamples); w.u32(audio.sampleRate * blockAlign); w.i32(-1);
    w.u32(blockAlign); w.u16(0); w.u16(0); w.u16(0); w.u16(0);
    w.fourcc("strf"); w.u32(18);
    w.u16(1); w.u16(channelCount); w.u32(audio.sampleRate); w.u32(audio.sampleRate * blockAlign); w.u16(blockAlign);
    w.u16(16); w.u16(0);
  }

  w.fourcc("LIST"); w.u32(moviSize);
  const moviStart = w.at;
  w.fourcc("movi");
  const index = [];
  for (const [id, data] of chunks) {
    index.push([id, w.at - moviStart, data.length]);
    w.fourcc(id); w.u32(data.length); w.data(data);
  }
  w.fourcc("idx1"); w.u32(idxSize);
  for (const [id, offset, size] of index) {
    w.fourcc(id); w.u32(id === "00dc" ? AVIIF_KEYFRAME : 0); w.u32(offset); w.u32(size);
  }
  return w.bytes;
}

const REPEAT = new Uint8Array(0);

/**
 * The captured picture for each output frame: the latest capture at or before the frame's time,
 * the first capture for frames before it. A frame that shows the same capture as the one before
 * is an empty chunk, which readers take as "repeat the previous picture", so the file holds each
 * picture once. The last second always carries its pictures: readers turning the stream into a
 * constant rate stretch the final picture by the last gaps they saw, and it would outlast the sound.
 * @param {{t: number, bytes: Uint8Array}[]} captures in time order
 * @param {number} duration seconds
 * @param {number} fps
 */
function framesAtRate(captures, duration, fps) {
  if (!captures.length) return [];
  const count = Math.max(1, Math.round(duration * fps));
  const fullFrom = count - Math.max(2, Math.round(fps));
  const frames = [];
  let at = 0;
  let shown = -1;
  for (let i = 0; i < count; i += 1) {
    const time = i / fps;
    while (at + 1 < captures.length && captures[at + 1].t <= time + 1e-6) at += 1;
    frames.push(at === shown && i < fullFrom ? REPEAT : captures[at].bytes);
    shown = at;
  }
  return frames;
}

export { framesAtRate, pcm16, writeAvi };
