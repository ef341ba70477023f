// The presentation module: a 16:9 slide editor kept in local storage, with a presenter and its
// own PowerPoint, PDF and PNG exports. Built as the classic script /modules/office-slides.js, it
// defines window.renderOfficeSlidesTool(root, helpers) and the frozen window.__SLIDES_CORE__.

import { STORAGE_KEY, loadDeck } from "./deck-store.js";
import { createSlidesEditor } from "./editor.js";
import { copySlide, defaultDeck, makeDeckTemplate, makeSlide, parseStoredDeck } from "./layouts.js";
import { MODULE_HTML } from "./markup.js";
import { PPTX_MIME, exportRealPptx, pptxParts } from "./pptx.js";
import { renderSlideToCanvas } from "./render.js";
import * as rules from "./rules.js";
import { THEMES, remapTheme, themeOf } from "./themes.js";

const CORE_API = Object.freeze({
  ...rules,
  STORAGE_KEY,
  PPTX_MIME,
  THEMES,
  copySlide,
  defaultDeck,
  exportRealPptx,
  loadDeck,
  makeDeckTemplate,
  makeSlide,
  parseStoredDeck,
  pptxParts,
  remapTheme,
  renderSlideToCanvas,
  themeOf,
});

/** @param {HTMLElement} root @param {any} helpers */
function renderOfficeSlidesTool(root, helpers) {
  root.innerHTML = MODULE_HTML;
  return createSlidesEditor(root, helpers);
}

Object.defineProperty(window, "__SLIDES_CORE__", { value: CORE_API, writable: false, configurable: false });
window.renderOfficeSlidesTool = renderOfficeSlidesTool;
