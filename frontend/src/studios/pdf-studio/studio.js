// The live studio: the document (sources and pages), loading and importing, rendering with pdf.js,
// thumbnails and page operations, zoom, search, undo, printing, menus, keyboard and status bar.

import {
  A4_PT, MM_PER_PT, PAGE_PX, baseNameFrom, pageContext, cloneItems, fileKind, fitZoom, imagePageSize, initialStyleState,
  linedRows, makePage, patternStep, pdfNameFor, pushUndo, redoPage, stepZoom, textRunBox, textToPageLines,
  TEXT_PAGE, undoPage, uid, zoomLabel,
} from "./core.js";
import { drawAnnotations } from "./painter.js";
import { drawPdfPage } from "./pdf-draw.js";
import { TEMPLATE_NAMES, templateItems } from "./templates.js";
import { THUMB_WIDTH, createThumbnails } from "./thumbnails.js";

const WORKER_SRC = "/vendor/pdf.worker.min.js";
const PASSWORD_PROMPT = "Ce PDF est protégé par mot de passe. Entrez le mot de passe pour l’ouvrir :";

/** A cancelled password prompt ends a load without a message. */
class LoadCancelled extends Error {}

/** Pattern lines of a blank page, drawn on screen, in print and in the vector export. */
export function drawPagePattern(ctx, style, w, h) {
  const step = patternStep(style, w);
  if (!step) return;
  ctx.save();
  if (style === "lined") {
    ctx.strokeStyle = "rgba(59, 130, 246, 0.22)";
    ctx.lineWidth = Math.max(1, 0.001 * w);
    ctx.beginPath();
    for (const y of linedRows(w, h)) { ctx.moveTo(0.06 * w, y); ctx.lineTo(0.94 * w, y); }
    ctx.stroke();
    ctx.strokeStyle = "rgba(239, 68, 68, 0.28)";
    ctx.beginPath();
    ctx.moveTo(0.13 * w, 0);
    ctx.lineTo(0.13 * w, h);
    ctx.stroke();
  } else if (style === "grid") {
    ctx.strokeStyle = "rgba(100, 116, 139, 0.18)";
    ctx.lineWidth = Math.max(0.8, 0.0008 * w);
    ctx.beginPath();
    for (let x = step; x < w; x += step) { ctx.moveTo(x, 0); ctx.lineTo(x, h); }
    for (let y = step; y < h; y += step) { ctx.moveTo(0, y); ctx.lineTo(w, y); }
    ctx.stroke();
  } else if (style === "dots") {
    ctx.fillStyle = "rgba(100, 116, 139, 0.34)";
    const r = Math.max(1, 0.0012 * w);
    for (let x = step; x < w; x += step) {
      for (let y = step; y < h; y += step) { ctx.beginPath(); ctx.arc(x, y, r, 0, Math.PI * 2); ctx.fill(); }
    }
  }
  ctx.restore();
}

const FIRST_FRAME_AT_LATEST_MS = 250;

/** pdf.js's worker, started from its script; null where the page may not start it (pdf.js then tries itself). */
function startWorker() {
  try {
    return new Worker(WORKER_SRC);
  } catch {
    return null;
  }
}

/** Settles once the page has drawn a frame, or after a short while in a window that draws none. */
function afterFirstFrame() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, FIRST_FRAME_AT_LATEST_MS);
  });
}

/** @param {HTMLElement} root @param {any} helpers */
export function createStudio(root, helpers) {
  // pdf.js is loaded as the studio opens, and its worker started before it: the worker fetches and
  // compiles its 1 MB script on its own thread while pdf.js loads here and the user picks a file,
  // and pdf.js then takes the running worker. pdf-lib is loaded by the actions that write PDFs (and
  // for documents with form fields).
  // Both wait for the studio's first frame, so that opening the view shows it at once.
  /** @type {any} */ let pdfjsLib = null;
  /** @type {Worker|null} */ let workerPort = null;
  const pdfJsReady = afterFirstFrame().then(() => {
    workerPort = startWorker();
    return helpers.loadLibrary("pdfjs");
  }).then((lib) => {
    pdfjsLib = lib;
    lib.GlobalWorkerOptions.workerSrc = WORKER_SRC;
    sharedWorker();
    return lib;
  });
  // Its failure is reported by the opening that awaits it.
  pdfJsReady.catch(() => {});
  const pdfLib = () => helpers.loadLibrary("pdf-lib");
  const $ = (/** @type {string} */ sel) => /** @type {any} */ (root.querySelector(sel));
  const $$ = (/** @type {string} */ sel) => /** @type {any[]} */ ([...root.querySelectorAll(sel)]);
  const toast = (/** @type {string} */ text) => helpers.showToast?.(text);

  const state = {
    /** @type {{bytes: Uint8Array, pdfJsDoc: any}[]} */ sources: [],
    /** @type {any[]} */ pages: [],
    activePageIdx: 0, zoom: 1, baseName: "document", mode: "select", selectedId: null,
    styleState: initialStyleState(), attachments: [], sanitized: false,
    /** @type {Record<string, string|boolean>} */ formValues: {},
    showGrid: false, showRulers: true, currentPagePt: { ...A4_PT },
    /** @type {any[]} */ currentPageTextBoxes: [],
    /** @type {{pageIdx: number, boxes: any[]}[]} */ searchMatches: [], activeSearchIdx: 0,
  };
  /** Callbacks of the tools part: afterRedraw, onNewDocument, applyStyle, menuAction. */
  const hooks = {};
  let renderSeq = 0;
  /** pdf.js's drawing of the page on screen, while it runs. @type {any} */
  let pageDrawing = null;
  const imageCache = new Map();
  const base = /** @type {HTMLCanvasElement} */ ($("#psBaseCanvas"));
  pageContext(base);
  const overlay = /** @type {HTMLCanvasElement} */ ($("#psOverlayCanvas"));
  /** The drawing of the page on screen under way; miniatures wait for it. */
  let pagePainting = Promise.resolve();
  const thumbnails = createThumbnails({
    scroller: $("#psThumbsList").parentElement, render: renderThumbOf, pageSettled: () => pagePainting,
  });

  const activeIdx = () => {
    state.activePageIdx = Math.min(Math.max(0, state.activePageIdx), Math.max(0, state.pages.length - 1));
    return state.activePageIdx;
  };
  const activePage = () => state.pages[activeIdx()];

  function getImage(src) {
    if (!src) return null;
    let img = imageCache.get(src);
    if (!img) {
      img = new Image();
      img.addEventListener("load", () => redrawOverlay());
      img.src = src;
      imageCache.set(src, img);
    }
    return img.complete && img.naturalWidth ? img : null;
  }

  // One pdf.js worker serves every document of the studio: starting a worker loads and compiles
  // its script again, which takes longer than opening most documents.
  let pdfWorker = null;
  const sharedWorker = () => (pdfWorker ??= workerPort ? pdfjsLib.PDFWorker.fromPort({ port: workerPort }) : new pdfjsLib.PDFWorker());
  const openPdf = async (bytes, password) => {
    await pdfJsReady;
    return pdfjsLib.getDocument({ data: bytes.slice(), password, isEvalSupported: false, worker: sharedWorker() }).promise;
  };

  async function openWithPassword(bytes) {
    try {
      return await openPdf(bytes);
    } catch (error) {
      const err = /** @type {any} */ (error);
      if (err?.name !== "PasswordException" && !/password/i.test(String(err?.message))) throw error;
      const answer = window.prompt(PASSWORD_PROMPT);
      if (answer === null) throw new LoadCancelled();
      return openPdf(bytes, answer);
    }
  }

  /**
   * The document's title, author and subject, and its check boxes and text fields. pdf.js reads the
   * information dictionary in its worker; only a document with form fields is parsed again by
   * pdf-lib (on this thread, so that a long document without forms never waits for it), whose
   * fields the export writes back. An encrypted document shows neither, as pdf-lib cannot read it.
   */
  async function readMetaAndForms(bytes, pdfJsDoc) {
    state.formValues = {};
    const section = $("#psFormsSection");
    const list = $("#psFormsList");
    list.replaceChildren();
    section.hidden = true;
    for (const id of ["#psMetaTitle", "#psMetaAuthor", "#psMetaSubject"]) $(id).value = "";
    try {
      const { info } = await pdfJsDoc.getMetadata();
      if (info?.EncryptFilterName) return;
      if (!info?.IsAcroFormPresent) {
        const text = (value) => (typeof value === "string" ? value : "");
        $("#psMetaTitle").value = text(info?.Title);
        $("#psMetaAuthor").value = text(info?.Author);
        $("#psMetaSubject").value = text(info?.Subject);
        return;
      }
      const PDFLib = await helpers.loadLibrary("pdf-lib");
      const doc = await PDFLib.PDFDocument.load(bytes, { updateMetadata: false });
      $("#psMetaTitle").value = doc.getTitle() ?? "";
      $("#psMetaAuthor").value = doc.getAuthor() ?? "";
      $("#psMetaSubject").value = doc.getSubject() ?? "";
      const rows = [];
      for (const field of doc.getForm().getFields()) {
        const name = field.getName();
        const row = document.createElement("label");
        row.className = "ps-form-row";
        const caption = document.createElement("span");
        caption.textContent = name;
        const input = document.createElement("input");
        if (field instanceof PDFLib.PDFCheckBox) {
          state.formValues[name] = field.isChecked();
          input.type = "checkbox";
          input.checked = field.isChecked();
          input.addEventListener("change", () => { state.formValues[name] = input.checked; });
        } else if (field instanceof PDFLib.PDFTextField) {
          state.formValues[name] = field.getText() ?? "";
          input.className = "ps-input";
          input.value = field.getText() ?? "";
          input.addEventListener("input", () => { state.formValues[name] = input.value; });
        } else continue;
        row.append(caption, input);
        rows.push(row);
      }
      list.replaceChildren(...rows);
      section.hidden = rows.length === 0;
    } catch {
      state.formValues = {};
      list.replaceChildren();
      section.hidden = true;
    }
  }

  async function loadPdfBuffer(input, name, append) {
    const bytes = new Uint8Array(input).slice();
    const pdfJsDoc = await openWithPassword(bytes);
    let metadataRead = null;
    if (!append) {
      // The replaced documents are closed, so that the worker lets go of them.
      for (const source of state.sources) source.pdfJsDoc.destroy().catch(() => {});
      state.sources = [];
      state.pages = [];
      state.activePageIdx = 0;
      state.selectedId = null;
      state.attachments = [];
      state.sanitized = false;
      state.searchMatches = [];
      for (const id of ["#psOcrOut", "#psCompareOut", "#psPreflightOut"]) {
        const el = $(id);
        if ("value" in el) el.value = ""; else el.replaceChildren();
        el.hidden = true;
      }
      state.baseName = String(name).replace(/\.pdf$/i, "") || "document";
      $("#psDocNameInput").value = state.baseName;
      thumbnails.forgetPictures();
      // Reading the metadata and form fields goes on while the first page is drawn.
      metadataRead = readMetaAndForms(bytes, pdfJsDoc);
      hooks.onNewDocument?.();
    }
    state.sources.push({ bytes, pdfJsDoc });
    const sourceIdx = state.sources.length - 1;
    for (let i = 0; i < pdfJsDoc.numPages; i += 1) state.pages.push(makePage({ sourceIdx, origIndex: i }));
    $("#psUploadWrap").hidden = true;
    $("#psStudio").hidden = false;
    // The page is asked of the worker before the list is built, so that the worker reads it while
    // this thread builds the cards.
    const painting = renderActivePage();
    renderThumbnails();
    await painting;
    await metadataRead;
    const n = pdfJsDoc.numPages;
    toast(append ? `${n} page(s) ajoutée(s) au document.` : `Studio PDF prêt (${n} ${n > 1 ? "pages" : "page"}).`);
    return pdfJsDoc;
  }

  function loadImage(blob) {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(blob);
      const img = new Image();
      img.onload = () => { URL.revokeObjectURL(url); resolve(img); };
      img.onerror = () => { URL.revokeObjectURL(url); reject(new Error("image")); };
      img.src = url;
    });
  }

  const canvasJpeg = (canvas, quality) => new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject) : reject(new Error("jpeg"))), "image/jpeg", quality);
  });

  async function imageBlobToPdfBytes(blob) {
    const img = await loadImage(blob);
    const width = img.naturalWidth || 1200;
    const height = img.naturalHeight || 900;
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d");
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, width, height);
    ctx.drawImage(img, 0, 0, width, height);
    const doc = await (await pdfLib()).PDFDocument.create();
    const jpg = await doc.embedJpg(await canvasJpeg(canvas, 0.93));
    const size = imagePageSize(width, height);
    doc.addPage([size.w, size.h]).drawImage(jpg, { x: 0, y: 0, width: size.w, height: size.h });
    return doc.save();
  }

  async function textToPdfBytes(text) {
    const canvas = document.createElement("canvas");
    canvas.width = TEXT_PAGE.width;
    canvas.height = TEXT_PAGE.height;
    const ctx = canvas.getContext("2d");
    ctx.font = TEXT_PAGE.font;
    const pages = textToPageLines(text, (t) => ctx.measureText(t).width);
    const doc = await (await pdfLib()).PDFDocument.create();
    for (const lines of pages) {
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.fillStyle = "#111827";
      ctx.font = TEXT_PAGE.font;
      ctx.textBaseline = "top";
      lines.forEach((line, i) => ctx.fillText(line, TEXT_PAGE.margin, TEXT_PAGE.margin + i * TEXT_PAGE.lineHeight));
      const jpg = await doc.embedJpg(await canvasJpeg(canvas, 0.92));
      doc.addPage([A4_PT.w, A4_PT.h]).drawImage(jpg, { x: 0, y: 0, width: A4_PT.w, height: A4_PT.h });
    }
    return doc.save();
  }

  async function loadFilesIntoStudio(files, append) {
    let appendNext = append;
    for (const file of files) {
      const kind = fileKind(file.name, file.type);
      if (!kind) {
        toast(`Format non supporté pour l’aperçu : ${file.name}`);
        continue;
      }
      try {
        let bytes;
        let name = file.name;
        if (kind === "pdf") bytes = new Uint8Array(await file.arrayBuffer());
        else if (kind === "image") { bytes = await imageBlobToPdfBytes(file); name = pdfNameFor(file.name); }
        else { bytes = await textToPdfBytes(await file.text()); name = pdfNameFor(file.name); }
        await loadPdfBuffer(bytes, name, appendNext);
        appendNext = true;
      } catch (error) {
        if (!(error instanceof LoadCancelled)) toast(`Impossible d’importer ${file.name}.`);
      }
    }
  }

  async function loadTextAsPages(text, name, message, append) {
    await loadPdfBuffer(await textToPdfBytes(text), name, append);
    toast(message);
  }

  async function importFromClipboard(append) {
    try {
      const items = await navigator.clipboard.read();
      for (const item of items) {
        const imageType = item.types.find((t) => t.startsWith("image/"));
        if (imageType) {
          await loadPdfBuffer(await imageBlobToPdfBytes(await item.getType(imageType)), "capture-presse-papiers.pdf", append);
          toast("Image du presse-papiers convertie en page PDF !");
          return;
        }
        if (item.types.includes("text/plain")) {
          const text = await (await item.getType("text/plain")).text();
          if (text.trim()) return loadTextAsPages(text, "texte-presse-papiers.pdf", "Texte du presse-papiers converti en page PDF !", append);
        }
      }
      const text = await navigator.clipboard.readText();
      if (text.trim()) return loadTextAsPages(text, "texte-presse-papiers.pdf", "Texte du presse-papiers converti en page PDF !", append);
    } catch {
      // Refused or unavailable: the prompt below asks for the text instead.
    }
    const typed = window.prompt("Collez votre texte ici (Ctrl+V) pour créer une page PDF :");
    if (typed && typed.trim()) await loadTextAsPages(typed, "texte-colle.pdf", "Page créée depuis votre texte collé !", append);
  }

  async function blankPdfBytes() {
    const doc = await (await pdfLib()).PDFDocument.create();
    doc.addPage([A4_PT.w, A4_PT.h]);
    return doc.save();
  }

  async function createFromTemplate(key) {
    await loadPdfBuffer(await blankPdfBytes(), TEMPLATE_NAMES[key] ?? "document.pdf", false);
    const page = state.pages[0];
    const tpl = templateItems(key, new Date().toLocaleDateString("fr-FR"));
    page.blankA4 = true;
    page.pageStyle = tpl.pageStyle;
    page.items = tpl.items;
    renderThumbnails();
    await renderActivePage();
  }

  function addStyledBlankPage(pageStyle, silent) {
    state.pages.push(makePage({ blankA4: true, pageStyle }));
    state.activePageIdx = state.pages.length - 1;
    state.selectedId = null;
    renderThumbnails();
    renderActivePage();
    if (!silent) toast("Nouvelle page A4 ajoutée.");
  }

  // ---- rendering -------------------------------------------------------------------------------

  const pageRotation = (pdfPage, page) => ((pdfPage.rotate || 0) + page.extraRot) % 360;

  function renderActivePage() {
    const painting = paintActivePage();
    pagePainting = painting.catch(() => {});
    return painting;
  }

  async function paintActivePage() {
    const seq = ++renderSeq;
    // pdf.js refuses a second drawing into a canvas that one still uses: the page drawn before
    // (the user going through pages quickly) is stopped, or the new one would stay undrawn.
    pageDrawing?.cancel();
    pageDrawing = null;
    const page = activePage();
    if (!page) return;
    const ctx = pageContext(base);
    state.currentPageTextBoxes = [];
    if (page.blankA4 || page.sourceIdx < 0) {
      const w = Math.round(794 * state.zoom);
      const h = Math.round(1123 * state.zoom);
      const rotated = page.extraRot % 180 !== 0;
      base.width = overlay.width = rotated ? h : w;
      base.height = overlay.height = rotated ? w : h;
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, base.width, base.height);
      drawPagePattern(ctx, page.pageStyle, base.width, base.height);
      state.currentPagePt = rotated ? { w: A4_PT.h, h: A4_PT.w } : { ...A4_PT };
    } else {
      try {
        const pdfPage = await state.sources[page.sourceIdx].pdfJsDoc.getPage(page.origIndex + 1);
        if (seq !== renderSeq) return;
        const rotation = pageRotation(pdfPage, page);
        const unit = pdfPage.getViewport({ scale: 1, rotation });
        const scale = (PAGE_PX / unit.width) * state.zoom;
        const viewport = pdfPage.getViewport({ scale, rotation });
        base.width = overlay.width = Math.round(viewport.width);
        base.height = overlay.height = Math.round(viewport.height);
        state.currentPagePt = { w: unit.width, h: unit.height };
        ctx.fillStyle = "#ffffff";
        ctx.fillRect(0, 0, base.width, base.height);
        // The worker reads the text runs while this thread draws the page.
        const textRead = pdfPage.getTextContent().catch(() => null);
        pageDrawing = drawPdfPage(pdfPage, ctx, viewport);
        await pageDrawing.promise;
        if (seq !== renderSeq) return;
        const content = await textRead;
        if (seq !== renderSeq) return;
        state.currentPageTextBoxes = (content?.items ?? [])
          .filter((run) => run.str && run.str.trim())
          .map((run) => ({ str: run.str, ...textRunBox(pdfjsLib.Util.transform(viewport.transform, run.transform), run.width, scale, viewport.width, viewport.height) }));
      } catch {
        // A page that cannot be rendered stays blank.
      }
    }
    if (seq !== renderSeq) return;
    drawRulers();
    redrawOverlay();
  }

  /** Draws the items; `previewItem` is a draft being drawn, `dragging` a move or resize under way. */
  function redrawOverlay(previewItem, dragging) {
    const page = activePage();
    if (!page) return;
    const match = state.searchMatches.find((m) => m.pageIdx === activeIdx());
    drawAnnotations(overlay.getContext("2d"), page.items, overlay.width, overlay.height, {
      showGrid: state.showGrid, searchBoxes: match?.boxes ?? [], previewItem: previewItem ?? undefined, selId: state.selectedId,
      pagePt: state.currentPagePt, getImage,
    });
    updateStatus();
    if (!previewItem && !dragging) hooks.afterRedraw?.();
  }

  function drawRulers() {
    const hCanvas = $("#psRulerH");
    const vCanvas = $("#psRulerV");
    $("#psRulerHWrap").parentElement.hidden = !state.showRulers;
    vCanvas.hidden = !state.showRulers;
    if (!state.showRulers) return;
    hCanvas.width = base.width;
    vCanvas.height = base.height;
    for (const [canvas, length, mm, horizontal] of [[hCanvas, base.width, state.currentPagePt.w * MM_PER_PT, true], [vCanvas, base.height, state.currentPagePt.h * MM_PER_PT, false]]) {
      const ctx = canvas.getContext("2d");
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.strokeStyle = "#64748b";
      ctx.fillStyle = "#64748b";
      ctx.font = `600 ${horizontal ? 9 : 8}px JetBrains Mono, monospace`;
      ctx.beginPath();
      for (let m = 0; m <= mm; m += 5) {
        const pos = (m / mm) * length;
        const tick = m % 10 === 0 ? 10 : 6;
        if (horizontal) { ctx.moveTo(pos, 20); ctx.lineTo(pos, 20 - tick); } else { ctx.moveTo(20, pos); ctx.lineTo(20 - tick, pos); }
        const cm = m / 10;
        if (m > 0 && m % 10 === 0) {
          if (horizontal) ctx.fillText(String(cm), pos + 2, 9);
          else if (cm % 2 === 0) ctx.fillText(String(cm), 1, pos - 2);
        }
      }
      ctx.stroke();
    }
  }

  function updateStatus() {
    const page = activePage();
    const n = state.pages.length;
    $("#psStatusPage").textContent = `Page ${activeIdx() + 1} / ${n}`;
    $("#psStatusDims").textContent = `${Math.round(state.currentPagePt.w * MM_PER_PT)} × ${Math.round(state.currentPagePt.h * MM_PER_PT)} mm`;
    $("#psStatusItems").textContent = `${page ? page.items.length : 0} élément(s)`;
    $("#psUndoBtn").disabled = !page || page.undoStack.length === 0;
    $("#psRedoBtn").disabled = !page || page.redoStack.length === 0;
    $("#psZoomLabel").textContent = zoomLabel(state.zoom);
  }

  /** A source page's miniature, THUMB_WIDTH wide with its rotation. */
  async function renderThumbOf(page, canvas) {
    const pdfPage = await state.sources[page.sourceIdx].pdfJsDoc.getPage(page.origIndex + 1);
    const rotation = pageRotation(pdfPage, page);
    const unit = pdfPage.getViewport({ scale: 1, rotation });
    const viewport = pdfPage.getViewport({ scale: THUMB_WIDTH / unit.width, rotation });
    canvas.width = Math.round(viewport.width);
    canvas.height = Math.round(viewport.height);
    await drawPdfPage(pdfPage, pageContext(canvas), viewport).promise;
  }

  function pageButton(label, title, onClick) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.title = title;
    button.addEventListener("click", (event) => { event.stopPropagation(); onClick(); });
    return button;
  }

  function movePage(from, to) {
    if (to < 0 || to >= state.pages.length) return;
    const wasActive = activeIdx() === from;
    [state.pages[from], state.pages[to]] = [state.pages[to], state.pages[from]];
    if (wasActive) state.activePageIdx = to;
    else if (activeIdx() === to) state.activePageIdx = from;
    refreshAll();
  }

  function renderThumbnails() {
    $("#psPagesCount").textContent = `Pages (${state.pages.length})`;
    const list = $("#psThumbsList");
    thumbnails.reset();
    list.replaceChildren(...state.pages.map((page, i) => {
      const card = document.createElement("div");
      card.className = `ps-thumb${i === activeIdx() ? " active" : ""}`;
      card.dataset.pageId = page.id;
      const canvas = thumbnails.canvasFor(page);
      const num = document.createElement("span");
      num.className = "ps-thumb-num";
      num.textContent = String(i + 1);
      const actions = document.createElement("div");
      actions.className = "ps-thumb-actions";
      actions.append(
        pageButton("↑", "Monter", () => movePage(i, i - 1)),
        pageButton("↓", "Descendre", () => movePage(i, i + 1)),
        pageButton("↻", "Pivoter", () => { page.extraRot = (page.extraRot + 90) % 360; refreshAll(); }),
        pageButton("⧉", "Dupliquer", () => {
          state.pages.splice(i + 1, 0, { ...page, id: uid(), items: cloneItems(page.items), undoStack: [], redoStack: [] });
          refreshAll();
          toast("Page dupliquée.");
        }),
        pageButton("✕", "Supprimer", () => {
          if (state.pages.length <= 1) { toast("Impossible de supprimer la dernière page."); return; }
          state.pages.splice(i, 1);
          activeIdx();
          refreshAll();
        }),
      );
      card.append(canvas, num, actions);
      card.addEventListener("click", () => { state.activePageIdx = i; state.selectedId = null; refreshAll(); });
      thumbnails.watch(card, canvas);
      return card;
    }));
  }

  function refreshAll() {
    const painting = renderActivePage();
    renderThumbnails();
    return painting;
  }

  // WebKit may not show again what was drawn on a canvas while its view was hidden (the shell hides
  // the views it is not showing), so the page and its list are drawn again when the studio comes back.
  let leftWithDocument = false;
  new IntersectionObserver(([entry]) => {
    if (!entry.isIntersecting) {
      leftWithDocument = state.pages.length > 0 && !$("#psStudio").hidden;
    } else if (leftWithDocument) {
      leftWithDocument = false;
      refreshAll();
    }
  }).observe($("#psViewport"));

  function goToPage(idx) {
    state.activePageIdx = idx;
    state.selectedId = null;
    refreshAll();
  }

  // ---- zoom, search, undo, printing -------------------------------------------------------------

  function setZoom(zoom) {
    state.zoom = zoom;
    $("#psZoomLabel").textContent = zoomLabel(zoom);
    renderActivePage();
  }
  const fitZoomToViewport = () => setZoom(fitZoom($("#psViewport").clientWidth, state.showRulers));

  async function runSearch() {
    const query = $("#psSearchInput").value.trim().toLowerCase();
    state.searchMatches = [];
    state.activeSearchIdx = 0;
    if (!query) {
      $("#psSearchCount").textContent = "";
      redrawOverlay();
      return;
    }
    let total = 0;
    for (let i = 0; i < state.pages.length; i += 1) {
      const page = state.pages[i];
      if (page.blankA4 || page.sourceIdx < 0) continue;
      try {
        const pdfPage = await state.sources[page.sourceIdx].pdfJsDoc.getPage(page.origIndex + 1);
        const viewport = pdfPage.getViewport({ scale: 1, rotation: pageRotation(pdfPage, page) });
        const content = await pdfPage.getTextContent();
        const boxes = content.items
          .filter((run) => String(run.str).toLowerCase().includes(query))
          .map((run) => textRunBox(pdfjsLib.Util.transform(viewport.transform, run.transform), run.width, 1, viewport.width, viewport.height, "search"));
        if (boxes.length) {
          state.searchMatches.push({ pageIdx: i, boxes });
          total += boxes.length;
        }
      } catch {
        // A page without readable text has no match.
      }
    }
    $("#psSearchCount").textContent = total ? `${total} trouvé(s)` : "0 résultat";
    if (state.searchMatches.length) goToPage(state.searchMatches[0].pageIdx);
    else redrawOverlay();
  }

  function doUndo() {
    const page = activePage();
    if (page && undoPage(page)) { state.selectedId = null; redrawOverlay(); }
  }
  function doRedo() {
    const page = activePage();
    if (page && redoPage(page)) { state.selectedId = null; redrawOverlay(); }
  }

  async function renderPageForPrint(page) {
    const canvas = document.createElement("canvas");
    if (page.blankA4 || page.sourceIdx < 0) {
      const rotated = page.extraRot % 180 !== 0;
      canvas.width = rotated ? 1684 : 1190;
      canvas.height = rotated ? 1190 : 1684;
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      drawPagePattern(ctx, page.pageStyle, canvas.width, canvas.height);
      return { canvas, pagePt: rotated ? { w: A4_PT.h, h: A4_PT.w } : { ...A4_PT } };
    }
    const pdfPage = await state.sources[page.sourceIdx].pdfJsDoc.getPage(page.origIndex + 1);
    const rotation = pageRotation(pdfPage, page);
    const unit = pdfPage.getViewport({ scale: 1, rotation });
    const viewport = pdfPage.getViewport({ scale: 2, rotation });
    canvas.width = Math.round(viewport.width);
    canvas.height = Math.round(viewport.height);
    const ctx = pageContext(canvas);
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    await drawPdfPage(pdfPage, ctx, viewport).promise;
    return { canvas, pagePt: { w: unit.width, h: unit.height } };
  }

  /** Every page as one full-page PNG with its items in export mode. */
  async function pageImagesForPrint() {
    const urls = [];
    for (const page of state.pages) {
      const { canvas, pagePt } = await renderPageForPrint(page);
      const layer = document.createElement("canvas");
      layer.width = canvas.width;
      layer.height = canvas.height;
      drawAnnotations(layer.getContext("2d"), page.items, layer.width, layer.height, { forExport: true, pagePt, getImage });
      canvas.getContext("2d").drawImage(layer, 0, 0);
      urls.push(canvas.toDataURL("image/png"));
    }
    return urls;
  }

  let printing = false;
  async function printDocument() {
    if (printing || !state.pages.length) return;
    printing = true;
    toast("Préparation de l’impression haute définition…");
    try {
      const urls = await pageImagesForPrint();
      // WebKitGTK prints the whole web view, so the pages go into a container of this document that
      // only the print style sheet shows, instead of a frame whose print could print the page.
      document.getElementById("psPrintArea")?.remove();
      const area = document.createElement("div");
      area.id = "psPrintArea";
      const title = document.createElement("div");
      title.className = "ps-print-title";
      title.textContent = state.baseName;
      area.append(title);
      for (const url of urls) {
        const img = document.createElement("img");
        img.className = "ps-print-page";
        img.src = url;
        area.append(img);
      }
      document.body.append(area);
      await Promise.all([...area.querySelectorAll("img")].map((img) => img.decode().catch(() => {})));
      const previousTitle = document.title;
      document.title = state.baseName;
      await new Promise((resolve) => setTimeout(resolve, 350));
      window.print();
      document.title = previousTitle;
      setTimeout(() => area.remove(), 2000);
    } catch {
      toast("Impossible d’imprimer le document.");
    } finally {
      printing = false;
    }
  }

  function toggleFullscreen() {
    const studio = $("#psStudio");
    const on = studio.classList.toggle("is-fullscreen");
    document.body.style.overflow = on ? "hidden" : "";
    $("#psFullscreenBtn").textContent = on ? "✕ Quitter plein écran" : "⛶ Plein écran";
    setTimeout(() => renderActivePage(), 60);
  }

  // ---- items edited from the menus and the keyboard (the tools that create them come later) ----

  const part2 = () => /** @type {any} */ (window).__PDF_STUDIO_TOOLS__;
  const selectedItem = () => activePage()?.items.find((item) => item.id === state.selectedId) ?? null;

  function changeItems(change) {
    const page = activePage();
    if (!page) return;
    pushUndo(page);
    change(page);
    redrawOverlay();
  }

  function duplicateSelected() {
    const item = selectedItem();
    if (!item) return;
    changeItems((page) => {
      const copy = { ...cloneItems([item])[0], id: uid(), x: Math.min(0.98, item.x + 0.02), y: Math.min(0.98, item.y + 0.02) };
      page.items.push(copy);
      state.selectedId = copy.id;
    });
  }

  function deleteSelected() {
    const item = selectedItem();
    if (!item) return;
    changeItems((page) => { page.items = page.items.filter((it) => it !== item); state.selectedId = null; });
  }

  function restack(front) {
    const item = selectedItem();
    if (!item) return;
    changeItems((page) => {
      page.items = page.items.filter((it) => it !== item);
      if (front) page.items.push(item); else page.items.unshift(item);
    });
  }

  function showTab(tab) {
    $$("[data-itab]").forEach((b) => b.classList.toggle("active", b.dataset.itab === tab));
    const panels = { props: "#psInspectorProps", doc: "#psInspectorDoc", sec: "#psInspectorSec", pro: "#psInspectorPro" };
    for (const [key, sel] of Object.entries(panels)) $(sel).hidden = key !== tab;
    $("#psStudioBody").classList.remove("hide-right");
  }

  function toggleStyle(key) {
    if (hooks.applyStyle) return hooks.applyStyle(key, !state.styleState[key]);
    state.styleState[key] = !state.styleState[key];
    const item = selectedItem();
    if (item && item.type === "text") changeItems(() => { item[key] = state.styleState[key]; });
  }

  function setAlign(align) {
    if (hooks.applyStyle) return hooks.applyStyle("align", align);
    state.styleState.align = align;
    const item = selectedItem();
    if (item && item.type === "text") changeItems(() => { item.align = align; });
  }

  function exportAs(format) {
    $("#psExportFormat").value = format;
    $("#psExportPdfBtn").click();
  }

  const MENU_ACTIONS = {
    "new-blank": () => $("#psCreateBlankBtn").click(),
    "open-new": () => $("#psOpenNewBtn").click(),
    "insert-files": () => $("#psAppendPdfInput").click(),
    "paste-page": () => importFromClipboard(true),
    print: () => printDocument(),
    "export-pdf": () => exportAs("pdf"),
    "export-docx": () => exportAs("docx"),
    "export-xlsx": () => exportAs("xlsx"),
    "export-pptx": () => exportAs("pptx"),
    "export-zip": () => exportAs("zip-png"),
    undo: doUndo,
    redo: doRedo,
    "dup-item": duplicateSelected,
    "del-item": deleteSelected,
    "bring-front": () => restack(true),
    "send-back": () => restack(false),
    "focus-search": () => { $("#psSearchInput").focus(); $("#psSearchInput").select(); },
    "clear-page": () => { changeItems((page) => { page.items = []; state.selectedId = null; }); toast("Annotations de la page effacées."); },
    fullscreen: toggleFullscreen,
    "zoom-fit": fitZoomToViewport,
    "zoom-100": () => setZoom(1),
    "toggle-rulers": () => { state.showRulers = !state.showRulers; renderActivePage(); },
    "toggle-grid": () => { state.showGrid = !state.showGrid; redrawOverlay(); },
    "toggle-left": () => $("#psStudioBody").classList.toggle("hide-left"),
    "toggle-right": () => $("#psStudioBody").classList.toggle("hide-right"),
    "add-page-blank": () => addStyledBlankPage("blank"),
    "add-page-lined": () => addStyledBlankPage("lined"),
    "add-page-grid": () => addStyledBlankPage("grid"),
    "fmt-bold": () => toggleStyle("bold"),
    "fmt-italic": () => toggleStyle("italic"),
    "fmt-underline": () => toggleStyle("underline"),
    "align-left": () => setAlign("left"),
    "align-center": () => setAlign("center"),
    "align-right": () => setAlign("right"),
    "center-h": () => {
      const item = selectedItem();
      if (!item) return;
      const b = { w: Math.abs(item.w ?? 0.1) };
      changeItems(() => { item.x = (1 - b.w) / 2; });
    },
    "rotate-page": () => { const page = activePage(); if (page) { page.extraRot = (page.extraRot + 90) % 360; refreshAll(); } },
    "tab-pro": () => showTab("pro"),
    "tab-doc": () => showTab("doc"),
    "tab-sec": () => showTab("sec"),
  };

  function runMenuAction(act) {
    if (hooks.menuAction?.(act)) return undefined;
    const handler = MENU_ACTIONS[act];
    if (handler) return handler();
    // Tools, exports and document tools are added by the tools part of the studio when present.
    if (act.startsWith("tab-pro")) showTab("pro");
    else if (act.startsWith("redact") || act === "sanitize") showTab("sec");
    return part2()?.menuAction?.(act, api);
  }

  // ---- wiring -----------------------------------------------------------------------------------

  const closeMenus = () => $$(".ps-menu.open").forEach((m) => m.classList.remove("open"));
  $$(".ps-menu-title").forEach((title) => title.addEventListener("click", (event) => {
    event.stopPropagation();
    const menu = title.parentElement;
    const wasOpen = menu.classList.contains("open");
    closeMenus();
    if (!wasOpen) menu.classList.add("open");
  }));
  $$("[data-menu-act]").forEach((entry) => entry.addEventListener("click", (event) => {
    event.stopPropagation();
    closeMenus();
    runMenuAction(entry.dataset.menuAct);
  }));
  const onDocumentClick = () => closeMenus();
  document.addEventListener("click", onDocumentClick);

  helpers.bindDropzone($("#psDrop"), $("#psInput"), (files) => loadFilesIntoStudio(files, false));
  $("#psAppendPdfInput").addEventListener("change", () => {
    const input = $("#psAppendPdfInput");
    const files = [...(input.files ?? [])];
    input.value = "";
    if (files.length) loadFilesIntoStudio(files, true);
  });
  $("#psAppendBtn").addEventListener("click", () => $("#psAppendPdfInput").click());
  $("#psCreateBlankBtn").addEventListener("click", async () => {
    try { await loadPdfBuffer(await blankPdfBytes(), "nouveau-document.pdf", false); } catch { toast("Impossible d’importer nouveau-document.pdf."); }
  });
  $$("[data-gdoc-tpl]").forEach((card) => card.addEventListener("click", () => createFromTemplate(card.dataset.gdocTpl)));
  $("#psPasteClipBtn").addEventListener("click", () => importFromClipboard(false));
  $("#psPastePageBtn").addEventListener("click", () => importFromClipboard(true));
  $("#psOpenNewBtn").addEventListener("click", () => { $("#psStudio").hidden = true; $("#psUploadWrap").hidden = false; });
  $("#psPrintBtn").addEventListener("click", () => printDocument());
  $("#psFullscreenBtn").addEventListener("click", toggleFullscreen);
  $("#psDocNameInput").addEventListener("input", () => {
    const name = baseNameFrom($("#psDocNameInput").value);
    if (name) state.baseName = name;
  });
  $("#psUndoBtn").addEventListener("click", doUndo);
  $("#psRedoBtn").addEventListener("click", doRedo);
  $("#psZoomIn").addEventListener("click", () => setZoom(stepZoom(state.zoom, 1)));
  $("#psZoomOut").addEventListener("click", () => setZoom(stepZoom(state.zoom, -1)));
  $("#psZoomFitBtn").addEventListener("click", fitZoomToViewport);
  $("#psGridToggleBtn").addEventListener("click", MENU_ACTIONS["toggle-grid"]);
  $("#psTopBoldBtn").addEventListener("click", MENU_ACTIONS["fmt-bold"]);
  $("#psTopItalicBtn").addEventListener("click", MENU_ACTIONS["fmt-italic"]);
  $("#psTopUnderlineBtn").addEventListener("click", MENU_ACTIONS["fmt-underline"]);
  $("#psTopTextBgBtn").addEventListener("click", () => toggleStyle("textBg"));
  const setStyle = (key, value) => {
    if (hooks.applyStyle) hooks.applyStyle(key, value);
    else state.styleState[key] = value;
  };
  $("#psTopColor").addEventListener("input", () => setStyle("color", $("#psTopColor").value));
  $("#psTopFont").addEventListener("change", () => setStyle("fontFamily", $("#psTopFont").value));
  const setSize = (delta) => {
    setStyle("size", Math.min(64, Math.max(8, state.styleState.size + delta)));
    $("#psTopSizeVal").textContent = String(state.styleState.size);
  };
  $("#psSizeDecBtn").addEventListener("click", () => setSize(-2));
  $("#psSizeIncBtn").addEventListener("click", () => setSize(2));
  $$("[data-talign]").forEach((b) => b.addEventListener("click", () => setAlign(b.dataset.talign)));
  $("#psSearchBtn").addEventListener("click", runSearch);
  $("#psSearchInput").addEventListener("keydown", (event) => { if (event.key === "Enter") runSearch(); });
  $("#psAddBlankPage").addEventListener("click", () => addStyledBlankPage($("#psNewPageStyle").value));
  $("#psPrevPageBtn").addEventListener("click", () => { if (activeIdx() > 0) goToPage(activeIdx() - 1); });
  $("#psNextPageBtn").addEventListener("click", () => { if (activeIdx() < state.pages.length - 1) goToPage(activeIdx() + 1); });
  $("#psToggleLeftBtn").addEventListener("click", MENU_ACTIONS["toggle-left"]);
  $("#psToggleRightBtn").addEventListener("click", MENU_ACTIONS["toggle-right"]);
  $$("[data-itab]").forEach((b) => b.addEventListener("click", () => showTab(b.dataset.itab)));
  $$("#psMobileTabs [data-pane]").forEach((b) => b.addEventListener("click", () => { $("#psStudioBody").dataset.mobilePane = b.dataset.pane; }));
  overlay.addEventListener("pointerdown", (event) => {
    const page = activePage();
    if (!page || state.mode !== "select") return;
    const rect = overlay.getBoundingClientRect();
    const point = { x: (event.clientX - rect.left) / rect.width, y: (event.clientY - rect.top) / rect.height };
    const hit = window.__PDF_STUDIO_CORE__.hitTest(page, point, state.selectedId, overlay.width, overlay.height, overlay.getContext("2d"));
    state.selectedId = hit?.item.id ?? null;
    redrawOverlay();
  });

  function onKey(event) {
    if (!root.isConnected) {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("click", onDocumentClick);
      document.body.style.overflow = "";
      return;
    }
    if ($("#psStudio").hidden) return;
    if (event.key === "Escape") {
      if ($$(".ps-menu.open").length) closeMenus();
      else if ($("#psStudio").classList.contains("is-fullscreen")) toggleFullscreen();
      else { state.selectedId = null; redrawOverlay(); }
      return;
    }
    const tag = /** @type {HTMLElement} */ (event.target)?.tagName;
    if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return;
    if (event.ctrlKey || event.metaKey) {
      const actions = { z: "undo", y: "redo", b: "fmt-bold", i: "fmt-italic", u: "fmt-underline", d: "dup-item", f: "focus-search", p: "print" };
      const act = actions[event.key.toLowerCase()];
      if (act) { event.preventDefault(); runMenuAction(act); }
      return;
    }
    if (event.key === "Delete" || event.key === "Backspace") {
      if (selectedItem()) { event.preventDefault(); deleteSelected(); }
      return;
    }
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const move = moves[event.key];
    const item = selectedItem();
    if (move && item && item.type !== "draw") {
      event.preventDefault();
      const step = event.shiftKey ? 0.015 : 0.003;
      changeItems(() => {
        item.x = Math.min(0.98, Math.max(0, item.x + move[0] * step));
        item.y = Math.min(0.98, Math.max(0, item.y + move[1] * step));
      });
    }
  }
  window.addEventListener("keydown", onKey);

  const api = {
    state, loadPdfBuffer, loadFilesIntoStudio, imageBlobToPdfBytes, textToPdfBytes, importFromClipboard,
    createFromTemplate, addStyledBlankPage, renderActivePage, renderThumbnails, redrawOverlay, runSearch,
    printDocument, pageImagesForPrint, pushUndo: (page) => pushUndo(page), doUndo, doRedo, fitZoomToViewport,
    toggleFullscreen, drawPagePattern, runMenuAction, showTab, getImage, goToPage, toast, hooks,
  };
  part2()?.install?.(root, helpers, api);
  return api;
}
