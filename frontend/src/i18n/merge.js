// How a language's texts are put together, and the small text rules the language switch needs.
// Pure: no DOM, no storage.
import { LANGUAGES } from "./languages.js";
import { UI_STRINGS } from "./strings.js";

const DEFAULT_LANGUAGE = "fr";

/** @param {unknown} code @returns {import("./languages.js").Language|undefined} */
function findLanguage(code) {
  return LANGUAGES.find((language) => language.code === code);
}

/** A code that is not one of the interface languages becomes French. @param {unknown} code */
function normalizeLanguage(code) {
  return findLanguage(code) ? /** @type {string} */ (code) : DEFAULT_LANGUAGE;
}

/** @param {unknown} code @returns {"ltr"|"rtl"} */
function directionOf(code) {
  return findLanguage(code)?.dir ?? "ltr";
}

/**
 * The texts of a language. French starts from the French table and every other language from the
 * English one; the language's own table then replaces key by key. The rail labels and the
 * context-menu labels are merged entry by entry; the top-bar titles start from the base titles,
 * then take the language's rail labels, then its own titles. A title that is in neither table is
 * left out: the caller falls back to the French titles of the shell.
 * @param {string} code
 * @param {Readonly<Record<string, import("./strings.js").UiStrings>>} [tables]
 * @returns {Required<import("./strings.js").UiStrings>}
 */
function stringsFor(code, tables = UI_STRINGS) {
  const base = code === "fr" ? tables.fr : tables.en;
  const own = tables[code] ?? {};
  return {
    ...base,
    ...own,
    nav: { ...base.nav, ...own.nav },
    titles: { ...base.titles, ...own.nav, ...own.titles },
    ctx: { ...base.ctx, ...own.ctx },
  };
}

// A label's leading run of emoji and pictographic signs: pictographs and other symbols (which
// also covers signs such as "⛶" and "🗗" that are not emoji), flag letters, the variation
// selectors, the joiner that glues emoji into one, the keycap mark and skin-tone modifiers.
// Digits and the "#" sign, which Unicode also counts as emoji, are left alone.
const LEADING_PICTOGRAPHS =
  /^[\p{Extended_Pictographic}\p{So}\p{Regional_Indicator}\u{FE0E}\u{FE0F}\u{200D}\u{20E3}\u{1F3FB}-\u{1F3FF}]+\s*/u;

/**
 * The label without its leading emoji and the spaces after them ("📂 Ouvrir un fichier" gives
 * "Ouvrir un fichier").
 * @param {string} text
 */
function stripLeadingPictographs(text) {
  return String(text ?? "").replace(LEADING_PICTOGRAPHS, "");
}

/**
 * A view's text as the current language shows it. Only the shell's own texts are translated: the
 * views' texts stay French in every language, so a view's text comes back unchanged, always as a
 * plain string that the caller puts in the page as text (it may come from a file).
 * @param {unknown} text
 */
function viewText(text) {
  return typeof text === "string" ? text : String(text ?? "");
}

export { DEFAULT_LANGUAGE, directionOf, findLanguage, normalizeLanguage, stringsFor, stripLeadingPictographs, viewText };
