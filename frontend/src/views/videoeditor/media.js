// The page-only side of clips: each clip's media URL, its video, audio or image element and its
// waveform peaks, kept by clip id and never saved. Loading failures are silent: the clip stays
// on the timeline without picture or sound.
import { base64ToBytes } from "../../services/format.js";

const MIME_BY_EXTENSION = { png: "image/png", jpg: "image/jpeg", jpeg: "image/jpeg", webp: "image/webp", gif: "image/gif",
  bmp: "image/bmp" };
const METADATA_WAIT_MS = 20000;

const extensionOf = (path) => String(path).split(".").pop().toLowerCase();

function imageFromUrl(url) {
  return new Promise((resolve) => {
    const image = new Image();
    image.addEventListener("load", () => resolve(image), { once: true });
    image.addEventListener("error", () => resolve(null), { once: true });
    image.src = url;
  });
}

/** An element for a media URL, resolved once its metadata arrived or it failed (or after a wait). */
function mediaElement(kind, url) {
  const element = document.createElement(kind === "audio" ? "audio" : "video");
  element.crossOrigin = "anonymous";
  element.preload = "auto";
  if (kind !== "audio") element.muted = false;
  element.playsInline = true;
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(element), METADATA_WAIT_MS);
    const done = () => {
      clearTimeout(timer);
      resolve(element);
    };
    element.addEventListener("loadedmetadata", done, { once: true });
    element.addEventListener("error", done, { once: true });
    element.src = url;
  });
}

class MediaStore {
  /** @type {Map<string, {kind: string, url: string, element?: HTMLMediaElement, image?: CanvasImageSource, peaks?: number[]}>} */
  #entries = new Map();
  #backend;
  #mix;
  #onChange;

  /** @param {{backend: any, mix: import("./audio-mix.js").AudioMix, onChange: () => void}} deps */
  constructor({ backend, mix, onChange }) {
    this.#backend = backend;
    this.#mix = mix;
    this.#onChange = onChange;
  }

  get(id) {
    return this.#entries.get(id);
  }

  has(id) {
    return this.#entries.has(id);
  }

  /** Media entries with a playing element, by clip id. */
  *elements() {
    for (const [id, entry] of this.#entries) if (entry.element) yield [id, entry.element];
  }

  /**
   * Loads a clip's medium from its source file. Resolves with the duration in seconds when the
   * metadata gave one (else 0).
   */
  async load(clip) {
    if (!clip.sourcePath || clip.mediaType === "text") return 0;
    const id = clip.id;
    try {
      if (clip.mediaType === "image") {
        const file = await this.#backend.readFileDirect(clip.sourcePath);
        const type = MIME_BY_EXTENSION[extensionOf(clip.sourcePath)] ?? "image/png";
        const url = URL.createObjectURL(new Blob([base64ToBytes(file.base64)], { type }));
        const image = await imageFromUrl(url);
        if (image) this.#set(id, { kind: "image", url, image });
        return 0;
      }
      const url = await this.#backend.mediaStreamUrl(clip.sourcePath);
      const kind = clip.mediaType === "audio" ? "audio" : "video";
      const element = await mediaElement(kind, url);
      this.#set(id, { kind, url, element });
      this.#loadPeaks(id, clip.sourcePath);
      return Number.isFinite(element.duration) ? element.duration : 0;
    } catch (error) {
      console.warn("a clip's medium could not be loaded:", error);
      return 0;
    }
  }

  /** Gives a new clip its own element for the same medium as another clip (and its peaks). */
  async copy(fromId, toId, kind = undefined) {
    const from = this.#entries.get(fromId);
    if (!from) return;
    const entryKind = kind ?? from.kind;
    if (entryKind === "image") {
      this.#set(toId, { kind: "image", url: from.url, image: from.image, peaks: from.peaks });
      return;
    }
    const element = await mediaElement(entryKind, from.url);
    this.#set(toId, { kind: entryKind, url: from.url, element, peaks: from.peaks });
  }

  /** A medium made in the page: a voice-over recording or a frozen frame. */
  async adopt(id, { kind, url, image }) {
    if (kind === "image") {
      this.#set(id, { kind, url, image: image ?? await imageFromUrl(url) });
      return;
    }
    this.#set(id, { kind, url, element: await mediaElement(kind, url) });
  }

  /** Plays the clip from another URL (a proxy); its source file stays what it was. */
  async replaceUrl(id, url) {
    const entry = this.#entries.get(id);
    if (!entry || !entry.element) return;
    const element = await mediaElement(entry.kind, url);
    this.#dropElement(entry);
    this.#set(id, { ...entry, url, element });
  }

  /** Forgets the media of every clip not listed. */
  keepOnly(ids) {
    for (const id of [...this.#entries.keys()]) {
      if (!ids.has(id)) {
        this.#dropElement(this.#entries.get(id));
        this.#entries.delete(id);
      }
    }
  }

  peaksOf(id) {
    return this.#entries.get(id)?.peaks;
  }

  /** The clip's picture when it can be drawn now (a video needs current data). */
  pictureOf(clip) {
    const entry = this.#entries.get(clip.id);
    if (!entry) return null;
    if (entry.image) {
      const image = entry.image;
      return { source: image, width: image.naturalWidth ?? image.width ?? 0, height: image.naturalHeight ?? image.height ?? 0 };
    }
    if (entry.kind === "video" && entry.element && entry.element.readyState >= 2) {
      return { source: entry.element, width: entry.element.videoWidth, height: entry.element.videoHeight };
    }
    return null;
  }

  #set(id, entry) {
    const previous = this.#entries.get(id);
    if (previous && previous.element !== entry.element) this.#dropElement(previous);
    this.#entries.set(id, entry);
    if (entry.element) {
      this.#mix.add(entry.element);
      entry.element.addEventListener("seeked", () => this.#onChange("frame"));
      entry.element.addEventListener("loadeddata", () => this.#onChange("frame"));
    }
    this.#onChange("media");
  }

  #dropElement(entry) {
    if (!entry?.element) return;
    entry.element.pause();
    this.#mix.remove(entry.element);
  }

  async #loadPeaks(id, path) {
    try {
      const peaks = await this.#backend.videoExtractPeaks(path, 80);
      const entry = this.#entries.get(id);
      if (entry && Array.isArray(peaks)) {
        entry.peaks = peaks;
        this.#onChange("peaks");
      }
    } catch {
      // A medium without a usable sound track simply shows no waveform.
    }
  }
}

export { MediaStore };
