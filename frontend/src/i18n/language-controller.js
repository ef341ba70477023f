// Applies an interface language to the page: the document's language and direction, the local
// storage keys that other scripts read, and the shell's own texts (rail, group headers, top bar).
import { LANGUAGE_EVENT } from "./events.js";
import {
  DEFAULT_LANGUAGE,
  directionOf,
  normalizeLanguage,
  stringsFor,
  stripLeadingPictographs,
} from "./merge.js";

// Both keys hold the code: the first is read by the editor modules, the second by the shell.
const STORAGE_KEYS = Object.freeze(["quorvane_lang", "velmarix_lang"]);

/**
 * What the language needs to know about the theme: the rail subtitle is the theme's own while the
 * girly theme is on, and the theme button's label follows the theme.
 * @typedef {Object} ThemeHooks
 * @property {() => boolean} isGirly
 * @property {() => void} refreshButton
 */

/**
 * @typedef {Object} LanguageControllerOptions
 * @property {ThemeHooks} theme
 * @property {(appId: string) => (string|undefined)} appTitle  the title the top bar shows for an
 *   app (the language's title, else the shell's French title)
 * @property {Document} [document]
 * @property {{setItem: (key: string, value: string) => void}|null} [storage]
 */

class LanguageController {
  #current = DEFAULT_LANGUAGE;
  /** @type {ThemeHooks} */
  #theme;
  #appTitle;
  /** @type {Document} */
  #document;
  #storage;

  /** @param {LanguageControllerOptions} options */
  constructor({ theme, appTitle, document = globalThis.document, storage = defaultStorage() }) {
    this.#theme = theme;
    this.#appTitle = appTitle;
    this.#document = document;
    this.#storage = storage;
  }

  /** The current language's code. */
  get current() {
    return this.#current;
  }

  /** The texts of a language, by default the current one. @param {string} [code] */
  strings(code = this.#current) {
    return stringsFor(code);
  }

  /** The current language's top-bar title for an app, if it has one. @param {string} appId */
  titleFor(appId) {
    return this.strings().titles[appId];
  }

  /**
   * Makes a language the current one and shows it. The settings are not written here: the callers
   * that change the language write them.
   * @param {unknown} code
   */
  apply(code) {
    const lang = normalizeLanguage(code);
    this.#current = lang;
    const root = this.#document.documentElement;
    root.setAttribute("lang", lang);
    root.setAttribute("dir", directionOf(lang));
    for (const key of STORAGE_KEYS) {
      try {
        this.#storage?.setItem(key, lang);
      } catch {
        // Storage may be full or refused; the language still applies to this page.
      }
    }
    const strings = this.strings(lang);
    this.#showTexts(strings);
    // The editor modules draw their own texts: they hear of the change and draw them again.
    this.#document.defaultView?.dispatchEvent(new CustomEvent(LANGUAGE_EVENT, { detail: { lang } }));
    return strings;
  }

  /** @param {ReturnType<typeof stringsFor>} strings */
  #showTexts(strings) {
    const doc = this.#document;
    if (!this.#theme.isGirly()) setText(doc.getElementById("voneBrandSub"), strings.brandSub);
    setText(labelOf(doc.getElementById("topOpenFileBtn")), stripLeadingPictographs(strings.openFile));
    setText(labelOf(doc.getElementById("topDefaultAppsBtn")), stripLeadingPictographs(strings.defaultApps));
    this.#theme.refreshButton();

    const headers = [strings.grpMail, strings.grpOffice, strings.grpMedia];
    doc.querySelectorAll(".vone-nav-group").forEach((header, i) => {
      if (i < headers.length) setText(header, headers[i]);
    });
    for (const button of doc.querySelectorAll(".vone-nav-btn[data-app]")) {
      const label = strings.nav[button.getAttribute("data-app") ?? ""];
      if (label) setText(button.querySelector(".vone-nav-label"), label);
    }
    const active = doc.querySelector(".vone-nav-btn.active[data-app]")?.getAttribute("data-app");
    if (active) {
      const title = this.#appTitle(active);
      if (title) setText(doc.getElementById("voneAppTitle"), title);
    }
  }
}

/** The element that holds a top-bar button's text: its label span, else the button itself. */
function labelOf(button) {
  return button?.querySelector(".vone-btn-label") ?? button;
}

function setText(element, text) {
  if (element && typeof text === "string") element.textContent = text;
}

function defaultStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Reading localStorage itself throws when storage is disabled for the page.
    return null;
  }
}

export { LanguageController, STORAGE_KEYS };
