// The word processor's small rules: file names, links, table sizes, statistics, dates and the
// splitting of imported text. None of them touches the page.

const BLANK_RUN = /\s+/;

/**
 * The base name of an exported file: the title trimmed (else "document"), every run of characters
 * other than ASCII letters and digits, "_", "-", Latin-1 letters and blanks turned into one "_".
 * @param {unknown} title
 */
function exportBaseName(title) {
  const trimmed = String(title ?? "").trim() || "document";
  return trimmed.replace(/[^a-zA-Z0-9_\-\u00C0-\u00FF ]+/g, "_");
}

/**
 * A link address as typed by the user: kept when it names http, https or mailto (any case),
 * otherwise read as a web address. Blank input gives "" (no link).
 * @param {unknown} typed
 */
function normalizeLink(typed) {
  const text = String(typed ?? "").trim();
  if (!text) return "";
  return /^(https?:\/\/|mailto:)/i.test(text) ? text : `https://${text}`;
}

/**
 * A number typed at the table prompt, kept within its bounds; anything unreadable gives the fallback.
 * @param {unknown} typed @param {number} fallback @param {number} min @param {number} max
 */
function clampCount(typed, fallback, min, max) {
  const value = Number.parseInt(String(typed ?? ""), 10);
  const count = Number.isFinite(value) && value > 0 ? value : fallback;
  return Math.min(max, Math.max(min, count));
}

/** The table asked for: rows within 2-20 (header included), columns within 2-10. */
function tableSize(rowsTyped, colsTyped) {
  return { rows: clampCount(rowsTyped, 4, 2, 20), cols: clampCount(colsTyped, 3, 2, 10) };
}

/**
 * Words, characters and reading minutes of the editor's visible text. Words are the non-empty
 * pieces between blanks, so an empty editor counts none.
 * @param {unknown} visibleText
 */
function textStats(visibleText) {
  const text = String(visibleText ?? "").trim();
  const words = text ? text.split(BLANK_RUN).filter(Boolean).length : 0;
  const minutes = Math.max(1, Math.ceil(words / 200));
  return { words, characters: text.length, minutes, label: `${words} mots • ${text.length} car. • ~${minutes} min` };
}

/** Today's date in the French numeric form (dd/mm/yyyy). @param {Date} [date] */
function frenchDate(date = new Date()) {
  const pad = (/** @type {number} */ n) => String(n).padStart(2, "0");
  return `${pad(date.getDate())}/${pad(date.getMonth() + 1)}/${date.getFullYear()}`;
}

/** @param {unknown} text */
function escapeText(text) {
  return String(text ?? "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

/**
 * Imported plain text as editor HTML: paragraphs are split at two or more line feeds; inside a
 * paragraph each line feed becomes a line break (a carriage return stays as it is in the text).
 * @param {unknown} text
 */
function textToParagraphs(text) {
  return String(text ?? "")
    .split(/\n{2,}/)
    .map((piece) => `<p>${escapeText(piece).replace(/\n/g, "<br>")}</p>`)
    .join("");
}

/** The title of an imported file: its name without the last extension. @param {unknown} name */
function titleFromFileName(name) {
  const text = String(name ?? "");
  const dot = text.lastIndexOf(".");
  return dot > 0 ? text.slice(0, dot) : text;
}

export { clampCount, escapeText, exportBaseName, frenchDate, normalizeLink, tableSize, textStats, textToParagraphs, titleFromFileName };
