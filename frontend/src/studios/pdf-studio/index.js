// The PDF studio module: documents made of pages from PDFs, images and text, rendered by pdf.js
// with annotation items drawn over them. Built as the classic script /modules/pdf-studio.js, it
// defines window.renderPdfStudioPro(root, helpers) and the frozen window.__PDF_STUDIO_CORE__.

import * as core from "./core.js";
import { MODULE_HTML } from "./markup.js";
import { drawAnnotations } from "./painter.js";
import { TEMPLATE_NAMES, templateItems } from "./templates.js";
import { createStudio } from "./studio.js";

const CORE_API = Object.freeze({
  ...core,
  drawAnnotations,
  templateItems,
  TEMPLATE_NAMES,
});

/** @param {HTMLElement} root @param {any} helpers */
function renderPdfStudioPro(root, helpers) {
  root.innerHTML = MODULE_HTML;
  return createStudio(root, helpers);
}

Object.defineProperty(window, "__PDF_STUDIO_CORE__", { value: CORE_API, writable: false, configurable: false });
window.renderPdfStudioPro = renderPdfStudioPro;
