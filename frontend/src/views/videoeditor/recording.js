// Recording choices: the container the engine can record, the extension of what was recorded and
// the way an export reaches its target format.

const VIDEO_TYPES = ["video/webm;codecs=vp9", "video/webm", "video/mp4"];
const AUDIO_TYPES = ["audio/webm;codecs=opus", "audio/webm", "audio/mp4"];
const EXPORT_FORMATS = ["mp4", "webm", "gif", "mp3"];

/** The first of the types the recorder supports, or "" to let it choose. */
function chooseType(types, isTypeSupported) {
  for (const type of types) {
    try {
      if (isTypeSupported(type)) return type;
    } catch {
      // A recorder that cannot answer supports none of them.
    }
  }
  return "";
}

const chooseVideoType = (isTypeSupported) => chooseType(VIDEO_TYPES, isTypeSupported);
const chooseAudioType = (isTypeSupported) => chooseType(AUDIO_TYPES, isTypeSupported);

/** "webm" or "mp4": the container of a recording by its MIME type (the recorder's, else the blob's). */
function containerOf(...mimeTypes) {
  for (const type of mimeTypes) {
    const text = String(type ?? "").toLowerCase();
    if (text.includes("webm")) return "webm";
    if (text.includes("mp4")) return "mp4";
  }
  return "webm";
}

/** The export format of a chosen path: its extension, "mp4" when it has none. */
function exportFormatOf(path) {
  const name = String(path).split(/[\\/]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "mp4";
}

/**
 * How an export reaches its format: a WebM target takes the recording as it is only when WebM was
 * recorded; everything else goes through the encoder, from whichever container was recorded.
 * @param {string} format
 * @param {string} recorded "webm" or "mp4"
 * @returns {"direct"|"encode"}
 */
function exportRoute(format, recorded) {
  return format === "webm" && recorded === "webm" ? "direct" : "encode";
}

export { AUDIO_TYPES, EXPORT_FORMATS, VIDEO_TYPES, chooseAudioType, chooseVideoType, containerOf, exportFormatOf, exportRoute };
