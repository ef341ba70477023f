// The export button: the rebuilt PDF, the text and office formats, the page pictures (ZIP, PPTX),
// the embedded images and the image of the active page. Every file goes through downloadBlob,
// except a WebP page when the engine cannot encode WebP: the photo engine writes it then.

import { BackendApi } from "../../services/backend.js";
import { fixSavePath } from "../../services/paths.js";
import { buildExportPdf } from "./export-pdf.js";
import { pageContext } from "./core.js";
import { drawPdfPage } from "./pdf-draw.js";
import { createPageRenderer, isBlankPage, paintItemsOver, preloadImages } from "./page-render.js";
import { batesStart, cropMargins } from "./tools-core.js";
import { csvDocument, docxPackage, htmlDocument, pptxPackage, rtfDocument, txtDocument, xlsxPackage } from "./writers.js";

const MAKER_WEB_HOST = typeof __VONE_MAKER_WEB_HOST__ === "string" ? __VONE_MAKER_WEB_HOST__ : "www.velmarix.example";

export const EXPORT_FORMATS = Object.freeze([
  ["pdf", "PDF (.pdf)"], ["docx", "Word natif (.docx)"], ["xlsx", "Excel natif (.xlsx)"], ["pptx", "PowerPoint (.pptx)"],
  ["csv", "Tableur CSV (.csv)"], ["html", "Page Web (.html)"], ["rtf", "Texte enrichi (.rtf)"], ["txt", "Texte brut (.txt)"],
  ["zip-png", "Toutes pages (.zip PNG)"], ["extract-images", "Images intégrées (.zip)"], ["png", "Page en PNG HD"],
  ["jpg", "Page en JPEG"], ["webp", "Page en WebP"],
]);

const PAGE_IMAGE = { png: ["image/png", "png", "PNG HD"], jpg: ["image/jpeg", "jpg", "JPEG"], webp: ["image/webp", "webp", "WebP"] };
const MIME = {
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  pptx: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
};
const pad3 = (n) => String(n).padStart(3, "0");

const toBlob = (canvas, type, quality) => new Promise((resolve) => canvas.toBlob(resolve, type, quality));

/** @param {HTMLElement} root @param {any} helpers @param {any} api */
export function createExports(root, helpers, api) {
  const { state } = api;
  const $ = (/** @type {string} */ sel) => /** @type {any} */ (root.querySelector(sel));
  const toast = api.toast;
  const renderer = createPageRenderer(state);
  const save = (blob, name) => helpers.downloadBlob(blob, name);
  /** @type {boolean | null} */ let engineWebp = null;

  /** The export settings as the controls show them now. */
  function readSettings() {
    const v = (id) => String($(id)?.value ?? "");
    return {
      numbering: v("#psPageNumbers") || "none", header: v("#psHeaderTxt"), footer: v("#psFooterTxt"),
      batesPrefix: v("#psBatesPrefix"), batesStart: batesStart(v("#psBatesStart")), watermark: v("#psGlobalWm"),
      cropMargins: cropMargins({ top: v("#psCropTop"), bottom: v("#psCropBottom"), left: v("#psCropLeft"), right: v("#psCropRight") }),
      pageFormat: v("#psPageFormat") || "orig", optimize: v("#psOptimizeMode") || "vector", cropMarks: Boolean($("#psCropMarks")?.checked),
      flattenRedacted: Boolean($("#psFlattenRedacted")?.checked), title: v("#psMetaTitle").trim(), author: v("#psMetaAuthor").trim(),
      subject: v("#psMetaSubject").trim(), sanitized: state.sanitized, date: new Date().toLocaleDateString("fr-FR"),
    };
  }

  async function exportPdf() {
    const getImage = await preloadImages(state.pages);
    const PDFLib = await helpers.loadLibrary("pdf-lib");
    const bytes = await buildExportPdf({ PDFLib, state, settings: readSettings(), renderer, getImage, producerHost: MAKER_WEB_HOST });
    await save(new Blob([bytes], { type: "application/pdf" }), `${state.baseName}-pro.pdf`);
    toast("PDF Pro exporté avec succès (0 octet envoyé) !");
  }

  const pagesText = () => Promise.all(state.pages.map((page) => renderer.pageText(page)));

  async function exportText(format) {
    const pages = await pagesText();
    const zipLibrary = () => helpers.loadLibrary("jszip");
    const name = state.baseName;
    if (format === "txt") {
      await save(new Blob([txtDocument(pages)], { type: "text/plain;charset=utf-8" }), `${name}.txt`);
      toast("Document exporté en .TXT !");
    } else if (format === "csv") {
      await save(new Blob([csvDocument(pages)], { type: "text/csv;charset=utf-8" }), `${name}.csv`);
      toast("Tableaux & lignes exportés en CSV (compatible Excel) !");
    } else if (format === "rtf") {
      await save(new Blob([rtfDocument(pages)], { type: "application/rtf" }), `${name}.rtf`);
      toast("Document exporté en Texte enrichi (.RTF) !");
    } else if (format === "html") {
      await save(new Blob([htmlDocument(pages, name)], { type: "text/html;charset=utf-8" }), `${name}.html`);
      toast("Document exporté en page Web (.HTML) !");
    } else if (format === "xlsx") {
      await save(await xlsxPackage(await zipLibrary(), pages).generateAsync({ type: "blob", mimeType: MIME.xlsx }), `${name}.xlsx`);
      toast("Classeur Excel natif (.XLSX) généré 100 % en local !");
    } else if (format === "docx") {
      await save(await docxPackage(await zipLibrary(), pages).generateAsync({ type: "blob", mimeType: MIME.docx }), `${name}.docx`);
      toast("Document Microsoft Word natif (.DOCX) généré 100 % en local !");
    }
  }

  async function exportPptx() {
    const JSZip = await helpers.loadLibrary("jszip");
    const getImage = await preloadImages(state.pages);
    const images = [];
    for (const page of state.pages) {
      const canvas = await renderer.pagePicture(page, 1.6, { w: 1190, h: 1684 }, getImage);
      const blob = await toBlob(canvas, "image/jpeg", 0.9);
      if (!blob) throw new Error("jpeg");
      images.push({ bytes: new Uint8Array(await blob.arrayBuffer()), width: canvas.width, height: canvas.height });
    }
    await save(await pptxPackage(JSZip, images).generateAsync({ type: "blob", mimeType: MIME.pptx }), `${state.baseName}.pptx`);
    toast("Présentation PowerPoint native (.PPTX) générée 100 % en local !");
  }

  async function exportZipPng() {
    const JSZip = await helpers.loadLibrary("jszip");
    const zip = new JSZip();
    const getImage = await preloadImages(state.pages);
    for (let i = 0; i < state.pages.length; i += 1) {
      const canvas = await renderer.pagePicture(state.pages[i], 2, { w: 1190, h: 1684 }, getImage);
      const blob = await toBlob(canvas, "image/png");
      if (!blob) throw new Error("png");
      zip.file(`${state.baseName}-page-${pad3(i + 1)}.png`, new Uint8Array(await blob.arrayBuffer()));
    }
    await save(await zip.generateAsync({ type: "blob" }), `${state.baseName}-pages-png.zip`);
    helpers.incrementProcessed?.(state.pages.length);
    toast(`${state.pages.length} page(s) exportée(s) en archive .ZIP PNG !`);
  }

  /** An image object resolved by pdf.js as a canvas, or null for layouts that are not handled. */
  function imageObjectCanvas(obj) {
    if (!obj) return null;
    const canvas = document.createElement("canvas");
    if (obj.bitmap) {
      canvas.width = obj.bitmap.width;
      canvas.height = obj.bitmap.height;
      canvas.getContext("2d").drawImage(obj.bitmap, 0, 0);
      return canvas;
    }
    const { width, height, data } = obj;
    if (!width || !height || !data) return null;
    const rgba = new Uint8ClampedArray(width * height * 4);
    if (data.length === width * height * 4) rgba.set(data);
    else if (data.length === width * height * 3) {
      for (let p = 0, q = 0; p < data.length; p += 3, q += 4) {
        rgba[q] = data[p]; rgba[q + 1] = data[p + 1]; rgba[q + 2] = data[p + 2]; rgba[q + 3] = 255;
      }
    } else return null;
    canvas.width = width;
    canvas.height = height;
    canvas.getContext("2d").putImageData(new ImageData(rgba, width, height), 0, 0);
    return canvas;
  }

  async function exportEmbeddedImages() {
    const pdfjsLib = /** @type {any} */ (window).pdfjsLib;
    const JSZip = await helpers.loadLibrary("jszip");
    const zip = new JSZip();
    const taken = new Set();
    const paintOps = new Set([pdfjsLib.OPS.paintImageXObject, pdfjsLib.OPS.paintJpegXObject]);
    let count = 0;
    for (let i = 0; i < state.pages.length; i += 1) {
      const page = state.pages[i];
      if (isBlankPage(page)) continue;
      const pdfPage = await renderer.pdfPageOf(page);
      const viewport = pdfPage.getViewport({ scale: 0.25 });
      const scratch = document.createElement("canvas");
      scratch.width = Math.max(1, Math.round(viewport.width));
      scratch.height = Math.max(1, Math.round(viewport.height));
      await drawPdfPage(pdfPage, pageContext(scratch), viewport).promise;
      const ops = await pdfPage.getOperatorList();
      for (let k = 0; k < ops.fnArray.length; k += 1) {
        if (!paintOps.has(ops.fnArray[k])) continue;
        const objName = ops.argsArray[k]?.[0];
        const key = `${page.sourceIdx}:${objName}`;
        if (typeof objName !== "string" || taken.has(key)) continue;
        taken.add(key);
        try {
          const store = objName.startsWith("g_") ? pdfPage.commonObjs : pdfPage.objs;
          const canvas = imageObjectCanvas(store.get(objName));
          if (!canvas) continue;
          const blob = await toBlob(canvas, "image/png");
          if (!blob) continue;
          count += 1;
          zip.file(`image-${pad3(count)}-p${i + 1}.png`, new Uint8Array(await blob.arrayBuffer()));
        } catch {
          // An image object that cannot be read is skipped.
        }
      }
    }
    if (!count) {
      toast("Aucune image intégrée détectée dans ce PDF.");
      return;
    }
    await save(await zip.generateAsync({ type: "blob" }), `${state.baseName}-images.zip`);
    toast(`${count} image(s) intégrée(s) extraite(s) en .ZIP !`);
  }

  /** Whether this engine's canvas encodes WebP (some give PNG bytes for it); asked once. */
  function canEncodeWebp() {
    if (engineWebp === null) {
      const probe = document.createElement("canvas");
      probe.width = 2;
      probe.height = 2;
      engineWebp = probe.toDataURL("image/webp").startsWith("data:image/webp");
    }
    return engineWebp;
  }

  /** The active page as displayed, with its items in export mode. */
  function activePageCanvas(whiteFirst) {
    const page = state.pages[state.activePageIdx];
    const base = $("#psBaseCanvas");
    const canvas = document.createElement("canvas");
    canvas.width = base.width;
    canvas.height = base.height;
    const ctx = canvas.getContext("2d");
    if (whiteFirst) {
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    }
    ctx.drawImage(base, 0, 0);
    paintItemsOver(ctx, page.items, { x: 0, y: 0, width: canvas.width, height: canvas.height }, state.currentPagePt, api.getImage);
    return canvas;
  }

  async function exportCurrentCanvasImage(type, ext, label) {
    const n = state.activePageIdx + 1;
    const name = `${state.baseName}-page-${n}.${ext}`;
    const canvas = activePageCanvas(type === "image/jpeg");
    if (type === "image/webp" && !canEncodeWebp()) {
      // The engine would give PNG bytes under a .webp name: the photo engine encodes the pixels.
      const chosen = await BackendApi.saveFilePath(name, [{ name: "Fichier .WEBP", extensions: ["webp"] }]);
      if (!chosen) return;
      const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      try {
        await BackendApi.photoEncodeRgbaToFile({ rgbaBytes: rgba, width: canvas.width, height: canvas.height, outputPath: fixSavePath(chosen, "webp"), format: "webp", quality: 92 });
      } catch {
        toast("Erreur lors de l’exportation.");
        return;
      }
      toast(`Page ${n} exportée en ${label}.`);
      return;
    }
    const blob = await toBlob(canvas, type, 0.92);
    if (!blob || !blob.size) return;
    await save(blob, name);
    toast(`Page ${n} exportée en ${label}.`);
  }

  let busy = false;
  async function runExport() {
    const format = $("#psExportFormat").value;
    if (!state.pages.length) return;
    if (PAGE_IMAGE[format]) {
      exportCurrentCanvasImage(...PAGE_IMAGE[format]);
      return;
    }
    if (busy) return;
    busy = true;
    const button = $("#psExportPdfBtn");
    button.disabled = true;
    button.textContent = "Exportation…";
    try {
      if (format === "pdf") await exportPdf();
      else if (format === "pptx") await exportPptx();
      else if (format === "zip-png") await exportZipPng();
      else if (format === "extract-images") await exportEmbeddedImages();
      else await exportText(format);
    } catch {
      toast("Erreur lors de l’exportation.");
    } finally {
      busy = false;
      button.disabled = false;
      button.textContent = "⬇ Exporter";
    }
  }

  $("#psExportPdfBtn").addEventListener("click", runExport);
  return { runExport, readSettings, exportCurrentCanvasImage, renderer, pagesText };
}
