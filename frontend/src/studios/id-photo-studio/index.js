// The ID photo studio: a portrait framed to a national identity-photo format and laid out on a
// 10 × 15 cm sheet at 300 DPI, all in the page. Built as the classic script
// /modules/id-photo-studio.js, it defines window.renderIdPhotoStudio(root, helpers), which the
// toolbox calls once with its tab's pane, and the frozen window.__IDPHOTO_CORE__.

import { isCompleteImage } from "./image-check.js";
import { MODULE_HTML } from "./markup.js";
import * as pixels from "./pixels.js";
import { buildSheetCanvas, renderSinglePhotoToCanvas } from "./render.js";
import * as standards from "./standards.js";
import { createIdPhotoStudio } from "./studio.js";

const CORE_API = Object.freeze({ ...standards, ...pixels, buildSheetCanvas, isCompleteImage, renderSinglePhotoToCanvas });

/** @param {HTMLElement} root @param {any} helpers */
function renderIdPhotoStudio(root, helpers) {
  root.innerHTML = MODULE_HTML;
  return createIdPhotoStudio(root, helpers);
}

Object.defineProperty(window, "__IDPHOTO_CORE__", { value: CORE_API, writable: false, configurable: false });
window.renderIdPhotoStudio = renderIdPhotoStudio;
