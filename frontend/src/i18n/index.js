// The interface language of the page. There is one current language per page: installLanguage
// sets it up once at start-up, and the views change it through applyLanguage.
import { fillLanguageSelect, showFirstRunChooser } from "./first-run.js";
import { LANGUAGE_EVENT } from "./events.js";
import { LanguageController } from "./language-controller.js";
import { LANGUAGES } from "./languages.js";
import { DEFAULT_LANGUAGE, stringsFor, stripLeadingPictographs, viewText } from "./merge.js";
import { UI_STRINGS } from "./strings.js";

/** @type {LanguageController|null} */
let controller = null;

/**
 * Sets up the page's language (it does not apply one: the start-up applies the stored language
 * once the theme is known). Also publishes `window.voneI18n` {getLang, setLang, viewText} for the
 * editor modules, which are plain scripts: they pass their texts through viewText and draw them
 * again on the window event LANGUAGE_EVENT.
 * @param {import("./language-controller.js").LanguageControllerOptions} options
 */
function installLanguage(options) {
  controller = new LanguageController(options);
  globalThis.voneI18n = Object.freeze({
    getLang: () => currentLanguage(),
    setLang: (code) => applyLanguage(code),
    viewText,
  });
  return controller;
}

/** The current language's code ("fr" before start-up). */
function currentLanguage() {
  return controller?.current ?? DEFAULT_LANGUAGE;
}

/**
 * Makes a language current and shows it; a code that is not an interface language gives French.
 * Returns the language's texts (the settings view shows their langApplied).
 * @param {unknown} code
 */
function applyLanguage(code) {
  if (!controller) return stringsFor(typeof code === "string" ? code : DEFAULT_LANGUAGE);
  return controller.apply(code);
}

/** The texts of a language, by default the current one. @param {string} [code] */
function languageStrings(code = currentLanguage()) {
  return stringsFor(code);
}

/** The current language's top-bar title for an app, if its tables have one. @param {string} id */
function titleFor(id) {
  return languageStrings().titles[id];
}

export {
  LANGUAGES,
  LANGUAGE_EVENT,
  UI_STRINGS,
  applyLanguage,
  currentLanguage,
  fillLanguageSelect,
  installLanguage,
  languageStrings,
  showFirstRunChooser,
  stringsFor,
  stripLeadingPictographs,
  titleFor,
};
