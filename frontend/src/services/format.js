// Small pure helpers shared by every view: HTML escaping, the size label and Base64 conversions.

const HTML_ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/** Escapes text for use inside HTML markup or a quoted attribute; null and undefined give "". */
function escapeHtml(value) {
  if (value === null || value === undefined) return "";
  return String(value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

const SIZE_UNITS = ["o", "Ko", "Mo", "Go"];

/**
 * "0 o", "512 o", "1.5 Ko", "3.0 Mo" …: one decimal except for bytes, a space, the unit.
 * @param {unknown} bytes
 * @param {readonly string[]} [units] the largest unit is the last one
 */
function sizeLabel(bytes, units = SIZE_UNITS) {
  let value = Number(bytes);
  if (!value) return "0 o";
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return unit === 0 ? `${value.toFixed(0)} o` : `${value.toFixed(1)} ${units[unit]}`;
}

/** @param {string} base64 @returns {Uint8Array} */
function base64ToBytes(base64) {
  const binary = atob(base64 || "");
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Bytes become a binary string in slices, so that no single call receives the whole file as an
// argument list (which overflows the engine's stack for files of a few megabytes).
const BASE64_SLICE = 8192;

/** @param {Uint8Array} bytes @returns {string} */
function bytesToBase64(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += BASE64_SLICE) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_SLICE));
  }
  return btoa(binary);
}

/** The text of Base64 contents decoded as UTF-8. */
function base64ToText(base64) {
  return new TextDecoder("utf-8").decode(base64ToBytes(base64));
}

/**
 * The Base64 of a Blob: the text after the first comma of its data URL.
 * @param {Blob} blob
 * @returns {Promise<string>}
 */
function blobToBase64(blob) {
  if (typeof FileReader === "undefined") {
    return blob.arrayBuffer().then((buffer) => bytesToBase64(new Uint8Array(buffer)));
  }
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.addEventListener("load", () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(",") + 1));
    });
    reader.addEventListener("error", () => reject(reader.error?.message ?? "FileReader error"));
    reader.readAsDataURL(blob);
  });
}

export { base64ToBytes, base64ToText, blobToBase64, bytesToBase64, escapeHtml, sizeLabel };
