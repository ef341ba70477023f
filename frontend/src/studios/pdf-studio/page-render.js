// Pages drawn off screen for the exports: a page rendered by pdf.js with its rotation, its items
// over it in export mode, and its text runs (those under a blackout left out) grouped into rows.

import { pageContext, textRunBox } from "./core.js";
import { drawAnnotations } from "./painter.js";
import { drawPdfPage } from "./pdf-draw.js";
import { boxesMeet } from "./tools-core.js";
import { groupRowsFromTextContent } from "./writers.js";

export const isBlankPage = (page) => page.blankA4 || page.sourceIdx < 0;
export const hasBlackout = (page) => page.items.some((it) => it.type === "blackout");

/**
 * Paints items in export mode over what a canvas already holds, inside `box` (pixels): the painter
 * clears the canvas it is given, so the items go onto a layer of their own first.
 */
export function paintItemsOver(ctx, items, box, pagePt, getImage) {
  const w = Math.max(1, Math.round(box.width));
  const h = Math.max(1, Math.round(box.height));
  const layer = document.createElement("canvas");
  layer.width = w;
  layer.height = h;
  drawAnnotations(layer.getContext("2d"), items, w, h, { forExport: true, pagePt, getImage });
  ctx.drawImage(layer, box.x, box.y, box.width, box.height);
}

/** Loads every image the items use, so the painter can draw them at once; returns getImage. */
export async function preloadImages(pages) {
  const map = new Map();
  const sources = new Set(pages.flatMap((p) => p.items).filter((it) => it.img).map((it) => it.img));
  await Promise.all([...sources].map((src) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => { map.set(src, img); resolve(null); };
    img.onerror = () => resolve(null);
    img.src = src;
  })));
  return (src) => map.get(src) ?? null;
}

/** @param {any} state  the studio's state */
export function createPageRenderer(state) {
  const pdfPageOf = (page) => state.sources[page.sourceIdx].pdfJsDoc.getPage(page.origIndex + 1);
  const rotationOf = (pdfPage, page) => ((pdfPage.rotate || 0) + page.extraRot) % 360;

  /** The page's displayed size in points (after rotation; A4 for a blank page, turned by its rotation). */
  async function displayedSize(page) {
    if (isBlankPage(page)) return page.extraRot % 180 ? { w: 841.89, h: 595.28 } : { w: 595.28, h: 841.89 };
    const pdfPage = await pdfPageOf(page);
    const vp = pdfPage.getViewport({ scale: 1, rotation: rotationOf(pdfPage, page) });
    return { w: vp.width, h: vp.height };
  }

  /** Renders a source page at `scale` with its rotation onto a new white canvas. */
  async function renderSource(page, scale) {
    const pdfPage = await pdfPageOf(page);
    const viewport = pdfPage.getViewport({ scale, rotation: rotationOf(pdfPage, page) });
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(viewport.width));
    canvas.height = Math.max(1, Math.round(viewport.height));
    const ctx = pageContext(canvas);
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    await drawPdfPage(pdfPage, ctx, viewport).promise;
    return { canvas, pagePt: { w: viewport.width / scale, h: viewport.height / scale } };
  }

  /**
   * The page as a picture with its items in export mode: a blank page white at `blankSize`, a
   * source page rendered at `scale`.
   */
  async function pagePicture(page, scale, blankSize, getImage) {
    let canvas;
    let pagePt;
    if (isBlankPage(page)) {
      canvas = document.createElement("canvas");
      canvas.width = blankSize.w;
      canvas.height = blankSize.h;
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      pagePt = { w: 595.28, h: 841.89 };
    } else {
      ({ canvas, pagePt } = await renderSource(page, scale));
    }
    paintItemsOver(canvas.getContext("2d"), page.items, { x: 0, y: 0, width: canvas.width, height: canvas.height }, pagePt, getImage);
    return canvas;
  }

  /**
   * The text rows of a page for the text exports. Runs whose box meets a blackout are left out,
   * and so is the OCR text of a page holding a blackout: redacted words reach no export.
   */
  async function pageText(page) {
    const redacted = page.items.filter((it) => it.type === "blackout");
    const textItems = page.items.filter((it) => it.type === "text" && String(it.text ?? "").trim()).map((it) => String(it.text));
    const ocrText = redacted.length ? "" : String(page.ocrText ?? "");
    let rows = [];
    let chars = 0;
    if (!isBlankPage(page)) {
      const pdfPage = await pdfPageOf(page);
      const viewport = pdfPage.getViewport({ scale: 1, rotation: rotationOf(pdfPage, page) });
      const content = await pdfPage.getTextContent();
      const pdfjsLib = /** @type {any} */ (window).pdfjsLib;
      const kept = content.items.filter((run) => {
        if (!redacted.length || !String(run.str ?? "").trim()) return true;
        const box = textRunBox(pdfjsLib.Util.transform(viewport.transform, run.transform), run.width, 1, viewport.width, viewport.height, "search");
        return !redacted.some((b) => boxesMeet(box, b));
      });
      rows = groupRowsFromTextContent({ items: kept });
      chars = kept.reduce((sum, run) => sum + String(run.str ?? "").trim().length, 0);
    } else if (ocrText.trim()) {
      rows = [ocrText.split("\n").map((l) => l.trim()).filter(Boolean)];
    }
    return { rows, ocrText, textItems, chars };
  }

  return { pdfPageOf, rotationOf, displayedSize, renderSource, pagePicture, pageText };
}
