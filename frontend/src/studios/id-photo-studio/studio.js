// The ID photo studio: a portrait is loaded, framed to a national format on a live preview with
// guides, and exported as a 300 DPI photo, a 10 × 15 cm JPEG sheet or a two-page PDF sheet.

import { isCompleteImage } from "./image-check.js";
import { withPrintDensity } from "./print-density.js";
import { buildSheetCanvas, renderSinglePhotoToCanvas } from "./render.js";
import {
  DPI, MM_TO_PX, PREVIEW_SHEET_SCALE, previewSize, sheetExports, sheetInfo, singlePhotoExport, standardOf,
} from "./standards.js";

// The maker's web site as the build was configured; the PDF sheet names it as its producer.
const PRODUCER = typeof __VONE_MAKER_WEB_HOST__ === "string" ? __VONE_MAKER_WEB_HOST__ : "www.velmarix.example";

/** A canvas's encoded bytes, or null when the encoder gives nothing. @returns {Promise<Blob|null>} */
const encode = (canvas, type, quality) => new Promise((resolve) => canvas.toBlob((blob) => resolve(blob && blob.size > 0 ? blob : null), type, quality));

/** The drop zone's wiring when the helpers bring none: click, change and drop hand files over. */
function bindLocally(zone, input, onFiles) {
  zone.addEventListener("click", (event) => {
    if (event.target !== input) input.click();
  });
  input.addEventListener("change", () => {
    if (input.files?.length) onFiles([...input.files]);
  });
  zone.addEventListener("dragover", (event) => event.preventDefault());
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    if (event.dataTransfer?.files?.length) onFiles([...event.dataTransfer.files]);
  });
}

/**
 * Decodes an image file; rejects when the browser cannot read all of it.
 * @param {Window & typeof globalThis} win @param {File} file @returns {Promise<HTMLImageElement>}
 */
async function decodeImage(win, file) {
  if (!isCompleteImage(new Uint8Array(await file.arrayBuffer()))) throw new Error("image incomplète");
  const url = win.URL.createObjectURL(file);
  const image = new win.Image();
  try {
    image.src = url;
    await image.decode();
    if (!(image.naturalWidth > 0 && image.naturalHeight > 0)) throw new Error("image vide");
    // The decoded pixels are kept once the picture is drawn; the address is not needed any more.
    const probe = win.document.createElement("canvas");
    probe.width = 1;
    probe.height = 1;
    probe.getContext("2d")?.drawImage(image, 0, 0, 1, 1);
    return image;
  } finally {
    win.URL.revokeObjectURL(url);
  }
}

/** @param {HTMLElement} root the module's markup, already in place @param {any} helpers */
function createIdPhotoStudio(root, helpers) {
  const doc = root.ownerDocument;
  const win = /** @type {any} */ (doc.defaultView);
  const $ = (/** @type {string} */ selector) => /** @type {any} */ (root.querySelector(selector));
  const toast = (text) => helpers?.showToast?.(text);
  const ui = {
    drop: $("#idpDrop"), input: $("#idpInput"), workspace: $("#idpWorkspace"),
    std: $("#idpStd"), zoom: $("#idpZoom"), rot: $("#idpRot"), bright: $("#idpBright"), cont: $("#idpCont"),
    bgMode: $("#idpBgMode"), bgTol: $("#idpBgTol"), bgTolRow: $("#idpBgTolRow"),
    guides: $("#idpShowGuides"), cropMarks: $("#idpCropMarks"),
    preview: /** @type {HTMLCanvasElement} */ ($("#idpPreview")), sheet: /** @type {HTMLCanvasElement} */ ($("#idpSheetPreview")),
    sheetInfo: $("#idpSheetInfo"), pdfBtn: $("#idpDlSheetPdf"),
  };
  const controller = new AbortController();
  const on = (target, type, handler) => target?.addEventListener(type, handler, { signal: controller.signal });

  /** @type {import("./render.js").PhotoState} */
  const state = {
    image: /** @type {any} */ (null), std: standardOf("fr_eu"), zoom: 100, rotation: 0, brightness: 0, contrast: 0,
    bgMode: "none", tolerance: 38, offsetX: 0, offsetY: 0,
  };

  function showValues() {
    $("#idpZoomVal").textContent = `${state.zoom}%`;
    $("#idpRotVal").textContent = `${state.rotation}°`;
    $("#idpBrightVal").textContent = String(state.brightness);
    $("#idpContVal").textContent = String(state.contrast);
    $("#idpBgTolVal").textContent = String(state.tolerance);
    ui.bgTolRow.hidden = state.bgMode === "none";
  }

  /** The one photo the sheet preview stamps into its cells, drawn again at each change. */
  const sheetCell = doc.createElement("canvas");

  /** Both previews at once, after any change. */
  function redraw() {
    showValues();
    ui.sheetInfo.textContent = sheetInfo(state.std);
    if (!state.image) return;
    const size = previewSize(state.std);
    if (ui.preview.width !== size.w) ui.preview.width = size.w;
    if (ui.preview.height !== size.h) ui.preview.height = size.h;
    renderSinglePhotoToCanvas(ui.preview, state, { guides: ui.guides.checked });
    buildSheetCanvas(doc, state, PREVIEW_SHEET_SCALE, ui.cropMarks.checked, { sheet: ui.sheet, photo: sheetCell });
  }

  function showWorkspace(visible) {
    ui.workspace.hidden = !visible;
    ui.drop.hidden = visible;
  }

  async function load(file) {
    if (!file) return;
    if (!String(file.type ?? "").startsWith("image/")) {
      toast("Sélectionnez une photo portrait.");
      return;
    }
    let image;
    try {
      image = await decodeImage(win, file);
    } catch {
      toast("Impossible de lire cette image.");
      return;
    }
    if (controller.signal.aborted) return;
    Object.assign(state, { image, offsetX: 0, offsetY: 0, zoom: 100, rotation: 0 });
    ui.zoom.value = "100";
    ui.rot.value = "0";
    showWorkspace(true);
    redraw();
    toast("Photo chargée ! Alignez les yeux sur le repère vert.");
  }

  const bind = typeof helpers?.bindDropzone === "function" ? helpers.bindDropzone : bindLocally;
  bind(ui.drop, ui.input, (files) => {
    ui.input.value = "";
    load(files[0]);
  });

  // ---- controls ---------------------------------------------------------------------------------
  const numeric = [[ui.zoom, "zoom"], [ui.rot, "rotation"], [ui.bright, "brightness"], [ui.cont, "contrast"], [ui.bgTol, "tolerance"]];
  for (const [input, key] of numeric) {
    on(input, "input", () => {
      state[key] = Number(input.value);
      redraw();
    });
  }
  on(ui.std, "change", () => {
    state.std = standardOf(ui.std.value);
    redraw();
  });
  on(ui.bgMode, "change", () => {
    state.bgMode = ui.bgMode.value;
    redraw();
  });
  on(ui.guides, "change", redraw);
  on(ui.cropMarks, "change", redraw);
  on($("#idpResetBtn"), "click", () => {
    Object.assign(state, { zoom: 100, rotation: 0, brightness: 0, contrast: 0, offsetX: 0, offsetY: 0 });
    ui.zoom.value = "100";
    ui.rot.value = "0";
    ui.bright.value = "0";
    ui.cont.value = "0";
    redraw();
  });
  on($("#idpChangeBtn"), "click", () => showWorkspace(false));

  // Dragging on the preview moves the photo by the pointer's displacement over the preview's size.
  /** @type {{x: number, y: number}|null} */
  let drag = null;
  on(ui.preview, "pointerdown", (event) => {
    if (!state.image) return;
    drag = { x: event.clientX, y: event.clientY };
    try {
      ui.preview.setPointerCapture(event.pointerId);
    } catch {
      // A synthetic pointer has no capture; the preview still receives its moves.
    }
    event.preventDefault();
  });
  on(ui.preview, "pointermove", (event) => {
    if (!drag) return;
    const rect = ui.preview.getBoundingClientRect();
    if (rect.width === 0 || rect.height === 0) return;
    state.offsetX += (event.clientX - drag.x) / rect.width;
    state.offsetY += (event.clientY - drag.y) / rect.height;
    drag = { x: event.clientX, y: event.clientY };
    redraw();
  });
  const endDrag = () => { drag = null; };
  on(ui.preview, "pointerup", endDrag);
  on(ui.preview, "pointercancel", endDrag);

  // ---- exports ----------------------------------------------------------------------------------
  const save = (blob, name, message) => {
    helpers?.downloadBlob?.(blob, name);
    toast(message);
    helpers?.incrementProcessed?.(1);
  };
  const sheetJpeg = () => encode(buildSheetCanvas(doc, state, MM_TO_PX, ui.cropMarks.checked), "image/jpeg", 0.96);

  on($("#idpDlSinglePng"), "click", async () => {
    if (!state.image) return;
    const size = singlePhotoExport(state.std);
    const canvas = doc.createElement("canvas");
    canvas.width = size.w;
    canvas.height = size.h;
    renderSinglePhotoToCanvas(canvas, state);
    const blob = await encode(canvas, "image/png");
    if (blob) save(await withPrintDensity(blob, DPI), size.name, "Photo d’identité 300 DPI téléchargée !");
  });
  on($("#idpDlSheetJpg"), "click", async () => {
    if (!state.image) return;
    const blob = await sheetJpeg();
    if (blob) save(await withPrintDensity(blob, DPI), sheetExports(state.std).jpgName, "Planche 10×15 cm (300 DPI) téléchargée !");
  });
  on(ui.pdfBtn, "click", async () => {
    if (!state.image || ui.pdfBtn.disabled) return;
    const PDFLib = await helpers?.loadLibrary?.("pdf-lib").catch(() => null);
    if (!PDFLib || ui.pdfBtn.disabled) return;
    ui.pdfBtn.disabled = true;
    try {
      const names = sheetExports(state.std);
      const jpeg = await sheetJpeg();
      if (!jpeg) throw new Error("encodage JPEG impossible");
      const pdf = await PDFLib.PDFDocument.create();
      const image = await pdf.embedJpg(new Uint8Array(await jpeg.arrayBuffer()));
      const { w, h } = names.sheetPt;
      pdf.addPage([w, h]).drawImage(image, { x: 0, y: 0, width: w, height: h });
      pdf.addPage([names.a4Pt.w, names.a4Pt.h]).drawImage(image, { x: names.a4Offset.x, y: names.a4Offset.y, width: w, height: h });
      pdf.setTitle(names.pdfTitle);
      pdf.setProducer(PRODUCER);
      const blob = new Blob([await pdf.save()], { type: "application/pdf" });
      save(blob, names.pdfName, "Planche PDF 1:1 (A4 + 10×15) prête à imprimer !");
    } catch (error) {
      console.error(error);
      toast("Erreur lors de la création du PDF.");
    } finally {
      ui.pdfBtn.disabled = false;
    }
  });

  redraw();
  return {
    destroy() {
      controller.abort();
    },
  };
}

export { createIdPhotoStudio };
