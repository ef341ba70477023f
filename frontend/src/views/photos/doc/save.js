// Saving the picture: formats, the dialog's proposed name and filters, the extension rules, the
// output size and the size estimate.
import { sizeLabel } from "../../../services/format.js";

const EXPORT_FORMATS = Object.freeze([
  { mime: "image/png", label: "PNG", ext: "png" },
  { mime: "image/jpeg", label: "JPEG", ext: "jpg" },
  { mime: "image/webp", label: "WebP", ext: "webp" },
  { mime: "application/pdf", label: "PDF", ext: "pdf" },
]);

const SAVE_FILTERS = Object.freeze([
  { mime: "image/jpeg", filter: { name: "JPEG Compressé (.jpg)", extensions: ["jpg", "jpeg"] } },
  { mime: "image/webp", filter: { name: "WebP Ultra léger (.webp)", extensions: ["webp"] } },
  { mime: "image/png", filter: { name: "PNG Sans perte (.png)", extensions: ["png"] } },
  { mime: "application/pdf", filter: { name: "Document PDF (.pdf)", extensions: ["pdf"] } },
]);

const EXTENSION_FORMATS = Object.freeze({
  jpg: "image/jpeg", jpeg: "image/jpeg", png: "image/png", webp: "image/webp", pdf: "application/pdf",
});

const extensionOf = (mime) => EXPORT_FORMATS.find((f) => f.mime === mime)?.ext ?? "png";

/** The output format that follows a file name (jpg or jpeg → JPEG, webp → WebP, else PNG). */
function formatForName(name) {
  const lower = String(name).toLowerCase();
  if (lower.endsWith(".jpg") || lower.endsWith(".jpeg")) return "image/jpeg";
  if (lower.endsWith(".webp")) return "image/webp";
  return "image/png";
}

/** "{name without extension}-retouche.{ext}", "photo" standing in for a missing name. */
function defaultSaveName(docName, mime) {
  const base = String(docName ?? "").replace(/\.[^./\\]*$/, "") || "photo";
  return `${base}-retouche.${extensionOf(mime)}`;
}

/** The four filters, the chosen format's first. */
function saveFilters(mime) {
  const chosen = SAVE_FILTERS.filter((f) => f.mime === mime);
  const others = SAVE_FILTERS.filter((f) => f.mime !== mime);
  return [...chosen, ...others].map((f) => ({ ...f.filter, extensions: [...f.filter.extensions] }));
}

/**
 * The path written and the format written: a path without a known ending gets the chosen format's
 * extension; the format then follows the final ending.
 */
function resolveSavePath(chosen, mime) {
  let path = String(chosen);
  const match = /\.(jpe?g|png|webp|pdf)$/i.exec(path);
  if (!match) path += `.${extensionOf(mime)}`;
  const ext = /\.([a-z]+)$/i.exec(path)[1].toLowerCase();
  return { path, mime: EXTENSION_FORMATS[ext] };
}

/** One side of the output: empty or 0 means the document's side; at least 16, at most 8000. */
function outputSide(field, documentSide) {
  const value = Math.round(Number(String(field ?? "").trim() || 0));
  const side = Number.isFinite(value) && value > 0 ? value : documentSide;
  return Math.min(8000, Math.max(16, side));
}

/** The estimate under the export fields. @param {number} quality 0.4–1 */
function sizeEstimate(width, height, mime, quality) {
  if (mime === "application/pdf") return "Format PDF vectoriel/image";
  const bytes = mime === "image/png" ? width * height * 1.4 : width * height * 0.25 * quality;
  return `Poids estimé : ~${sizeLabel(bytes)}`;
}

/** The extension a picture name carries, for the MIME type of its data URL. */
function mimeForImageName(name) {
  const ext = String(name).toLowerCase().split(".").pop();
  const table = {
    jpg: "image/jpeg", jpeg: "image/jpeg", png: "image/png", webp: "image/webp", gif: "image/gif", bmp: "image/bmp",
    svg: "image/svg+xml", ico: "image/x-icon", avif: "image/avif",
  };
  return table[ext] ?? "image/png";
}

export {
  defaultSaveName, EXPORT_FORMATS, extensionOf, formatForName, mimeForImageName, outputSide, resolveSavePath,
  saveFilters, sizeEstimate,
};
