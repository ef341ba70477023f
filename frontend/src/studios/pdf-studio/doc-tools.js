// The document tools of the inspector: local OCR of a page, extraction of pages into a new PDF,
// comparison with a second version, the preflight report, attachments and the metadata purge.

import { MM_PER_PT } from "./core.js";
import { copyPagesBySource } from "./page-copy.js";
import { isBlankPage } from "./page-render.js";
import { compareVersions, parsePageRange, preflightLines } from "./writers.js";

/** @param {HTMLElement} root @param {any} helpers @param {any} api @param {any} renderer */
export function createDocTools(root, helpers, api, renderer) {
  const { state } = api;
  const $ = (/** @type {string} */ sel) => /** @type {any} */ (root.querySelector(sel));
  const toast = api.toast;
  const PDFLib = () => helpers.loadLibrary("pdf-lib");

  const setLines = (box, lines) => {
    box.hidden = false;
    box.replaceChildren(...lines.map((line) => {
      const div = document.createElement("div");
      const { text, tone } = typeof line === "string" ? { text: line, tone: "" } : line;
      div.textContent = text;
      if (tone) div.className = `ps-diff-${tone}`;
      return div;
    }));
  };

  async function runOcr() {
    const button = $("#psOcrPageBtn");
    const page = state.pages[state.activePageIdx];
    // The button says the work has begun at once, while the recognition engine may still be loading.
    button.disabled = true;
    button.textContent = "⏳ OCR en cours (local)…";
    try {
      const Tesseract = await helpers.loadLibrary("tesseract").catch(() => null);
      if (!Tesseract) {
        toast("Moteur OCR Tesseract non chargé.");
        return;
      }
      const result = await Tesseract.recognize($("#psBaseCanvas"), "fra+eng");
      const text = String(result?.data?.text ?? "").trim();
      page.ocrText = text;
      const out = $("#psOcrOut");
      out.hidden = false;
      out.value = text || "(Aucun texte détecté sur cette page)";
      toast("OCR terminé ! Une couche texte invisible sera aussi intégrée à l’export PDF.");
    } catch {
      toast("Erreur OCR sur cette page.");
    } finally {
      button.disabled = false;
      button.textContent = "🔍 Lancer OCR sur cette page";
    }
  }

  async function extractPages() {
    const count = state.pages.length;
    const chosen = parsePageRange($("#psSplitRange").value, count);
    if (!chosen.length) {
      toast(`Plage invalide (1 à ${count}). Ex: 1-3, 5`);
      return;
    }
    try {
      const { PDFDocument, degrees } = await PDFLib();
      const out = await PDFDocument.create();
      const loaded = new Map();
      const entries = [];
      for (const index of chosen) {
        const page = state.pages[index];
        if (isBlankPage(page)) continue;
        if (!loaded.has(page.sourceIdx)) loaded.set(page.sourceIdx, await PDFDocument.load(state.sources[page.sourceIdx].bytes, { ignoreEncryption: true }));
        entries.push({ key: index, doc: loaded.get(page.sourceIdx), sourceIdx: page.sourceIdx, origIndex: page.origIndex });
      }
      const copies = await copyPagesBySource(out, entries);
      for (const index of chosen) {
        const page = state.pages[index];
        const copy = copies.get(index);
        if (!copy) {
          out.addPage([595.28, 841.89]);
          continue;
        }
        if (page.extraRot) copy.setRotation(degrees((copy.getRotation().angle + page.extraRot) % 360));
        out.addPage(copy);
      }
      const name = `${state.baseName}-extrait.pdf`;
      await helpers.downloadBlob(new Blob([await out.save()], { type: "application/pdf" }), name);
      toast(`${chosen.length} page(s) extraite(s) dans ${name} !`);
    } catch {
      toast("Erreur lors de l’extraction des pages.");
    }
  }

  /** The text of every studio page: runs joined by blanks (or the OCR text), then its text items. */
  async function extractAllTextLinesFromStudio() {
    const texts = [];
    for (const page of state.pages) {
      const parts = [];
      if (!isBlankPage(page)) {
        const content = await (await renderer.pdfPageOf(page)).getTextContent();
        parts.push(content.items.map((run) => run.str).join(" "));
      }
      if (!parts.join("").trim() && page.ocrText) parts.push(page.ocrText);
      for (const item of page.items) if (item.type === "text" && item.text) parts.push(item.text);
      texts.push(parts.join(" ").replace(/\s+/g, " ").trim());
    }
    return texts;
  }

  async function compareWith(file) {
    const out = $("#psCompareOut");
    setLines(out, ["Comparaison en cours…"]);
    try {
      const pdfjsLib = /** @type {any} */ (window).pdfjsLib;
      const mine = await extractAllTextLinesFromStudio();
      const other = await pdfjsLib.getDocument({ data: new Uint8Array(await file.arrayBuffer()), isEvalSupported: false }).promise;
      const theirs = [];
      for (let i = 1; i <= other.numPages; i += 1) {
        const content = await (await other.getPage(i)).getTextContent();
        theirs.push(content.items.map((run) => run.str).join(" ").replace(/\s+/g, " ").trim());
      }
      other.destroy();
      setLines(out, compareVersions(mine, theirs, file.name));
    } catch {
      setLines(out, ["Impossible de comparer ce PDF v2."]);
    }
  }

  async function preflight() {
    const out = $("#psPreflightOut");
    setLines(out, ["Analyse Preflight en cours…"]);
    try {
      const pages = [];
      for (const page of state.pages) {
        if (isBlankPage(page)) {
          pages.push({ blank: true, chars: 0, ocr: Boolean(page.ocrText) });
          continue;
        }
        const size = await renderer.displayedSize(page);
        const content = await (await renderer.pdfPageOf(page)).getTextContent();
        const chars = content.items.reduce((sum, run) => sum + String(run.str ?? "").trim().length, 0);
        pages.push({ blank: false, wMm: size.w * MM_PER_PT, hMm: size.h * MM_PER_PT, chars, ocr: Boolean(String(page.ocrText ?? "").trim()) });
      }
      const items = state.pages.flatMap((p) => p.items);
      setLines(out, preflightLines({
        pages, sourceBytes: state.sources.reduce((sum, s) => sum + s.bytes.length, 0),
        formFields: Object.keys(state.formValues).length, formItems: items.filter((it) => it.type === "form-text" || it.type === "form-check").length,
        links: items.filter((it) => it.type === "link").length, attachments: state.attachments.length,
        blackouts: items.filter((it) => it.type === "blackout").length, flatten: $("#psFlattenRedacted").checked,
        sanitized: state.sanitized, cropMarks: $("#psCropMarks").checked,
      }));
    } catch {
      setLines(out, ["Erreur Preflight."]);
    }
  }

  // ---- attachments and purge -------------------------------------------------------------------

  function renderAttachments() {
    $("#psAttachList").replaceChildren(...state.attachments.map((file) => {
      const row = document.createElement("div");
      row.className = "ps-attach-row";
      const label = document.createElement("span");
      label.textContent = `📎 ${file.name} (${Math.max(1, Math.round(file.bytes.length / 1024))} Ko)`;
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "✕";
      remove.title = "Retirer";
      remove.addEventListener("click", () => {
        state.attachments = state.attachments.filter((a) => a.id !== file.id);
        renderAttachments();
      });
      row.append(label, remove);
      return row;
    }));
  }

  async function addAttachments(files) {
    for (const file of files) {
      state.attachments.push({ id: `att_${Date.now().toString(36)}_${state.attachments.length}`, name: file.name, type: file.type || "application/octet-stream", bytes: new Uint8Array(await file.arrayBuffer()) });
    }
    renderAttachments();
    toast(`${files.length} pièce(s) jointe(s) intégrée(s) au conteneur PDF.`);
  }

  function sanitize() {
    for (const id of ["#psMetaTitle", "#psMetaAuthor", "#psMetaSubject"]) $(id).value = "";
    state.sanitized = true;
    toast("Assainissement activé : toutes les métadonnées cachées seront purgées à l’export.");
  }

  $("#psOcrPageBtn").addEventListener("click", runOcr);
  $("#psSplitBtn").addEventListener("click", extractPages);
  $("#psComparePdfInput").addEventListener("change", () => {
    const input = $("#psComparePdfInput");
    const file = input.files?.[0];
    input.value = "";
    if (file) compareWith(file);
  });
  $("#psPreflightBtn").addEventListener("click", preflight);
  $("#psAttachInput").addEventListener("change", () => {
    const input = $("#psAttachInput");
    const files = [...(input.files ?? [])];
    input.value = "";
    if (files.length) addAttachments(files);
  });
  $("#psSanitizeBtn").addEventListener("click", sanitize);
  for (const id of ["#psMetaTitle", "#psMetaAuthor", "#psMetaSubject"]) $(id).addEventListener("input", () => { state.sanitized = false; });

  return { runOcr, extractPages, compareWith, preflight, sanitize, renderAttachments, extractAllTextLinesFromStudio };
}
