// The PDF studio module: documents made of pages from PDFs, images and text, rendered by pdf.js
// with annotation items drawn over them. Built as the classic script /modules/pdf-studio.js, it
// defines window.renderPdfStudioPro(root, helpers) and the frozen window.__PDF_STUDIO_CORE__.

import * as core from "./core.js";
import { MODULE_HTML } from "./markup.js";
import { drawAnnotations } from "./painter.js";
import { TEMPLATE_NAMES, templateItems } from "./templates.js";
import { createStudio } from "./studio.js";
import * as toolsCore from "./tools-core.js";
import * as writers from "./writers.js";
import { PAPER_SIZES, applyPageDecorations, fitBox } from "./export-pdf.js";
import { cropCanvasToDataUrl } from "./editors.js";
import { installTools } from "./install.js";

const CORE_API = Object.freeze({
  ...core,
  ...toolsCore,
  ...writers,
  PAPER_SIZES,
  applyPageDecorations,
  fitBox,
  cropCanvasToDataUrl,
  drawAnnotations,
  templateItems,
  TEMPLATE_NAMES,
});

/** @param {HTMLElement} root @param {any} helpers */
function renderPdfStudioPro(root, helpers) {
  root.innerHTML = MODULE_HTML;
  return createStudio(root, helpers);
}

// The tools part: the documents part calls install once its studio is built.
const TOOLS_API = Object.freeze({
  install: installTools,
  menuAction: (/** @type {string} */ act, /** @type {any} */ api) => api?.hooks?.menuAction?.(act) ?? false,
});

Object.defineProperty(window, "__PDF_STUDIO_TOOLS__", { value: TOOLS_API, writable: false, configurable: false });
Object.defineProperty(window, "__PDF_STUDIO_CORE__", { value: CORE_API, writable: false, configurable: false });
window.renderPdfStudioPro = renderPdfStudioPro;
