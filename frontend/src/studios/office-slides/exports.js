// The editor's three exports: the PowerPoint package, a PDF of 16:9 pages and a ZIP of PNG images.
// Each slide of the PDF and the ZIP is drawn by renderSlideToCanvas on a 1600 × 900 canvas.

import { exportRealPptx } from "./pptx.js";
import { renderSlideToCanvas } from "./render.js";
import { exportBaseName } from "./rules.js";

const EXPORT_W = 1600;
const EXPORT_H = 900;

/** A canvas's PNG bytes. @param {HTMLCanvasElement} canvas @returns {Promise<Uint8Array>} */
function pngBytes(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob) {
        reject(new Error("encodage PNG impossible"));
        return;
      }
      blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
    }, "image/png");
  });
}

/**
 * @param {{deck: () => any, pictures: () => Map<string, CanvasImageSource>, helpers: any, win: any}} env
 */
function makeExports({ deck, pictures, helpers, win }) {
  const toast = (text) => helpers.showToast?.(text);
  // The save runs on while the toast is shown, so that the shell's own result replaces it.
  const save = (blob, name, message) => {
    helpers.downloadBlob?.(blob, name);
    toast(message);
    helpers.incrementProcessed?.(1);
  };

  async function slideImages() {
    const current = deck();
    const shown = pictures();
    const images = [];
    for (const slide of current.slides) {
      const canvas = win.document.createElement("canvas");
      canvas.width = EXPORT_W;
      canvas.height = EXPORT_H;
      renderSlideToCanvas(canvas, slide, current.theme, shown);
      images.push(await pngBytes(canvas));
    }
    return images;
  }

  /** A library's global, loaded for the export that needs it; null when it cannot be had. */
  const library = (name) => helpers.loadLibrary?.(name).catch(() => null) ?? Promise.resolve(null);

  async function exportPptx() {
    const JSZip = await library("jszip");
    if (!JSZip) return;
    let blob;
    try {
      blob = await exportRealPptx(deck(), JSZip);
    } catch (error) {
      console.error(error);
      return;
    }
    save(blob, `${exportBaseName(deck().title)}.pptx`, "Présentation PowerPoint (.pptx) téléchargée !");
  }

  async function exportPdf() {
    const PDFLib = await library("pdf-lib");
    if (!PDFLib) {
      toast("Module PDF en cours de chargement…");
      return;
    }
    let blob;
    try {
      const doc = await PDFLib.PDFDocument.create();
      for (const bytes of await slideImages()) {
        const image = await doc.embedPng(bytes);
        doc.addPage([960, 540]).drawImage(image, { x: 0, y: 0, width: 960, height: 540 });
      }
      blob = new Blob([await doc.save()], { type: "application/pdf" });
    } catch (error) {
      console.error(error);
      return;
    }
    save(blob, `${exportBaseName(deck().title)}.pdf`, "Présentation PDF 16:9 téléchargée !");
  }

  async function exportZip() {
    const JSZip = await library("jszip");
    if (!JSZip) {
      toast("Module ZIP en cours de chargement…");
      return;
    }
    let blob;
    try {
      const zip = new JSZip();
      (await slideImages()).forEach((bytes, index) => zip.file(`slide-${index + 1}.png`, bytes));
      blob = await zip.generateAsync({ type: "blob", mimeType: "application/zip" });
    } catch (error) {
      console.error(error);
      return;
    }
    save(blob, `${exportBaseName(deck().title)}-slides.zip`, "Images PNG des slides téléchargées (.zip) !");
  }

  /** @param {string} kind "pptx", "pdf" or "zip" */
  function run(kind) {
    if (kind === "pptx") return exportPptx();
    if (kind === "pdf") return exportPdf();
    if (kind === "zip") return exportZip();
    return Promise.resolve();
  }

  return { run };
}

export { EXPORT_H, EXPORT_W, makeExports };
