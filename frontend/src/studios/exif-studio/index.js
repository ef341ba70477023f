// The metadata studio: reads, erases and rewrites the metadata of photos in the page. Built as the
// classic script /modules/exif-studio.js, it defines window.renderExifStudio(root, helpers), which
// the toolbox calls once with its "exif" tab, and the frozen window.__EXIF_ENGINE__.

import { buildTiffExif, inspectFileBytes, parseTiffExif, transformFileBytes } from "./engine.js";
import { createExifStudio } from "./studio.js";

const ENGINE = Object.freeze({ inspectFileBytes, transformFileBytes, parseTiffExif, buildTiffExif });

/** @param {HTMLElement} root @param {any} helpers */
function renderExifStudio(root, helpers) {
  return createExifStudio(root, helpers);
}

Object.defineProperty(window, "__EXIF_ENGINE__", { value: ENGINE, writable: false, configurable: false });
window.renderExifStudio = renderExifStudio;
