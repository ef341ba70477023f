// Fonts named by documents, made usable by the page: the faces the back end returns become
// @font-face rules whose source is the face's own bytes, so the page never fetches a font file.
// One loader per page: its style element and its registration keys last as long as the page.
import { fontFaceRules, fontSelectGroups, installReport, installToast, namesToInstall } from "./fonts-logic.js";

const STYLE_ID = "vone-dynamic-fonts";

/**
 * @typedef {Object} FontBackend
 * @property {() => Promise<unknown>} fontsListCatalog
 * @property {() => Promise<unknown>} fontsLoadCached
 * @property {(name: string) => Promise<any>} fontsEnsure
 *
 * @typedef {Object} InstallOptions
 * @property {boolean} [userAsked]  the user asked for these fonts (the settings view's font pack):
 *   installed even when automatic downloads are switched off
 */

class FontLoader {
  /** @type {FontBackend} */
  #backend;
  /** @type {Document} */
  #document;
  /** @type {() => unknown} the store document "settings" as the page holds it now */
  #settings = () => ({});
  #registered = new Set();
  /** @type {WeakMap<HTMLSelectElement, (family: string) => void>} */
  #selectHandlers = new WeakMap();

  /** @param {{backend: FontBackend, document: Document}} options */
  constructor({ backend, document }) {
    this.#backend = backend;
    this.#document = document;
  }

  /** Where `autoInstallFonts` reads the setting `autoDownloadFonts`. @param {() => unknown} settings */
  useSettings(settings) {
    this.#settings = settings;
  }

  /** Writes the rules of the faces not yet registered, all at once. @param {unknown} faces */
  injectFontFaces(faces) {
    const rules = fontFaceRules(faces, this.#registered);
    if (rules.length === 0) return;
    let style = this.#document.getElementById(STYLE_ID);
    if (!style) {
      style = this.#document.createElement("style");
      style.id = STYLE_ID;
      this.#document.head.append(style);
    }
    // Appended as a new text node: the rules already there stay as they are.
    style.append(this.#document.createTextNode(rules.join("")));
  }

  /** The faces of every cached family; a failure changes nothing. */
  async preloadCachedFonts() {
    try {
      this.injectFontFaces(await this.#backend.fontsLoadCached());
    } catch {
      // Without the cache the text keeps the page's fonts.
    }
  }

  /**
   * Makes the named fonts available, one `fonts_ensure` at a time, and tells the toast what was
   * downloaded or replaced. Nothing happens when the settings switch automatic downloads off,
   * unless the user asked for these fonts.
   * @param {unknown} names
   * @param {(text: string) => void} [toast]
   * @param {InstallOptions} [options]
   * @returns {Promise<string[]>} the texts reported
   */
  async autoInstallFonts(names, toast, options = {}) {
    const settings = /** @type {any} */ (this.#settings());
    if (options.userAsked !== true && settings?.autoDownloadFonts === false) return [];
    const reported = [];
    for (const name of namesToInstall(names)) {
      let reply;
      try {
        reply = await this.#backend.fontsEnsure(name);
      } catch {
        continue;
      }
      if (Array.isArray(reply?.faces) && reply.faces.length > 0) this.injectFontFaces(reply.faces);
      const report = installReport(name, reply);
      if (report !== null) reported.push(report);
    }
    const text = installToast(reported);
    if (text !== null && typeof toast === "function") toast(text);
    return reported;
  }

  /**
   * Fills a font selector from the catalogue. When the user picks a family, it is made available
   * and then handed to onReady; a family that cannot be had is never handed over.
   * @param {HTMLSelectElement} select
   * @param {(family: string) => void} [onReady]
   */
  async fillFontSelect(select, onReady) {
    let catalog;
    try {
      catalog = await this.#backend.fontsListCatalog();
    } catch {
      return;
    }
    const doc = this.#document;
    // Names and hints are set as text: a family name may come from a document.
    const groups = fontSelectGroups(catalog).map(({ label, options }) => {
      const group = doc.createElement("optgroup");
      group.label = label;
      for (const { value, text, title } of options) {
        const option = doc.createElement("option");
        option.value = value;
        option.textContent = text;
        if (title) option.title = title;
        group.append(option);
      }
      return group;
    });
    select.replaceChildren(...groups);
    // A selector filled again keeps one listener, which calls the latest onReady.
    const wired = this.#selectHandlers.has(select);
    this.#selectHandlers.set(select, typeof onReady === "function" ? onReady : () => {});
    if (!wired) select.addEventListener("change", () => this.#chosen(select));
  }

  async #chosen(select) {
    const family = select.value;
    if (!family) return;
    let reply;
    try {
      reply = await this.#backend.fontsEnsure(family);
    } catch {
      return;
    }
    if (Array.isArray(reply?.faces) && reply.faces.length > 0) this.injectFontFaces(reply.faces);
    this.#selectHandlers.get(select)?.(family);
  }
}

export { FontLoader };
