// Drawing an identity photo and the print sheet on canvases. The live preview adds the
// biometric guides; the sheet and the exports never carry them.

import { processPixels } from "./pixels.js";
import { bgTarget, sheetLayout } from "./standards.js";

/**
 * @typedef {Object} PhotoState
 * @property {CanvasImageSource & {width: number, height: number}} image the decoded source
 * @property {import("./standards.js").IdStandard} std
 * @property {number} zoom percent
 * @property {number} rotation degrees
 * @property {number} brightness
 * @property {number} contrast
 * @property {string} bgMode
 * @property {number} tolerance
 * @property {number} offsetX fraction of the photo's width
 * @property {number} offsetY fraction of the photo's height
 */

/** The guides of the format: face oval, eye line, vertical axis, head top and chin. */
function drawGuides(ctx, std, w, h) {
  const top = std.headTop * h;
  const chin = std.chinY * h;
  const eye = std.eyeY * h;
  const head = chin - top;
  ctx.save();
  ctx.lineWidth = 2;
  ctx.setLineDash([6, 4]);
  ctx.strokeStyle = "rgba(16, 185, 129, 0.85)";
  ctx.beginPath();
  ctx.ellipse(w / 2, top + head / 2, 0.36 * head, 0.5 * head, 0, 0, Math.PI * 2);
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(0.14 * w, eye);
  ctx.lineTo(0.86 * w, eye);
  ctx.stroke();
  ctx.lineWidth = 1.4;
  ctx.strokeStyle = "rgba(59, 130, 246, 0.55)";
  ctx.beginPath();
  ctx.moveTo(w / 2, 0.4 * top);
  ctx.lineTo(w / 2, h - 0.4 * top);
  ctx.stroke();
  ctx.setLineDash([]);
  ctx.lineWidth = 1.6;
  ctx.strokeStyle = "rgba(245, 158, 11, 0.85)";
  ctx.beginPath();
  ctx.moveTo(0.32 * w, top);
  ctx.lineTo(0.68 * w, top);
  ctx.moveTo(0.32 * w, chin);
  ctx.lineTo(0.68 * w, chin);
  ctx.stroke();
  ctx.restore();
}

/**
 * Draws the photo over the whole canvas: white, then the source centred on the offset, turned,
 * scaled to cover the canvas at 100 % zoom; then the pixel pass; then the guides when asked.
 * @param {HTMLCanvasElement} canvas @param {PhotoState} state @param {{guides?: boolean}} [options]
 */
function renderSinglePhotoToCanvas(canvas, state, { guides = false } = {}) {
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) return;
  const w = canvas.width;
  const h = canvas.height;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, w, h);
  const image = state.image;
  if (image && image.width > 0 && image.height > 0) {
    const scale = Math.max(w / image.width, h / image.height) * state.zoom / 100;
    ctx.translate(w / 2 + state.offsetX * w, h / 2 + state.offsetY * h);
    ctx.rotate(state.rotation * Math.PI / 180);
    ctx.scale(scale, scale);
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(image, -image.width / 2, -image.height / 2);
  }
  ctx.restore();
  const target = bgTarget(state.bgMode);
  if (state.brightness !== 0 || state.contrast !== 0 || target) {
    const pixels = ctx.getImageData(0, 0, w, h);
    processPixels(pixels.data, w, h, { brightness: state.brightness, contrast: state.contrast, target, tolerance: state.tolerance });
    ctx.putImageData(pixels, 0, 0);
  }
  if (guides) drawGuides(ctx, state.std, w, h);
}

/**
 * The 10 × 15 cm sheet at s pixels per millimetre: one photo rendered at the cell size and stamped
 * into every cell of the centred grid, each outlined in #94a3b8 when crop marks are asked for.
 * The live preview hands in its own canvases, so that dragging does not make new ones at every move.
 * @param {Document} doc @param {PhotoState} state @param {number} s @param {boolean} cropMarks
 * @param {{sheet?: HTMLCanvasElement, photo?: HTMLCanvasElement}} [reuse]
 */
function buildSheetCanvas(doc, state, s, cropMarks, reuse = {}) {
  const layout = sheetLayout(state.std, s);
  const sheet = reuse.sheet ?? doc.createElement("canvas");
  sheet.width = layout.width;
  sheet.height = layout.height;
  const ctx = sheet.getContext("2d");
  if (!ctx) return sheet;
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, layout.width, layout.height);
  const photo = reuse.photo ?? doc.createElement("canvas");
  photo.width = layout.cellW;
  photo.height = layout.cellH;
  renderSinglePhotoToCanvas(photo, state);
  for (const cell of layout.cells) {
    ctx.drawImage(photo, cell.x, cell.y);
    if (cropMarks) {
      ctx.strokeStyle = "#94a3b8";
      ctx.lineWidth = layout.markWidth;
      ctx.strokeRect(cell.x, cell.y, layout.cellW, layout.cellH);
    }
  }
  return sheet;
}

export { buildSheetCanvas, drawGuides, renderSinglePhotoToCanvas };
