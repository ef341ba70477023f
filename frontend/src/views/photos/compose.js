// Composition of the document: layers bottom first with their opacity, mode, mask and styles, then
// the global adjustments' filter chain and the vignette. Screen overlays are drawn by the view.
import { applyFilterChain, filterChain } from "./doc/adjust.js";
import { context2d, newCanvas, readPixels, writePixels } from "./canvas-kit.js";

/** The layer's pixels with alpha multiplied by its mask's red / 255 (rounded), or the pixels alone. */
function maskedPixels(layer) {
  if (!layer.mask || !layer.maskEnabled) return layer.canvas;
  const out = newCanvas(layer.canvas.width, layer.canvas.height);
  const pixels = new Uint8ClampedArray(readPixels(layer.canvas));
  const mask = readPixels(layer.mask);
  const mw = layer.mask.width, w = layer.canvas.width;
  for (let y = 0; y < layer.canvas.height; y += 1) {
    for (let x = 0; x < w; x += 1) {
      const i = (y * w + x) * 4;
      const inside = x < mw && y < layer.mask.height;
      const m = inside ? mask[(y * mw + x) * 4] : 0;
      pixels[i + 3] = Math.round((pixels[i + 3] * m) / 255);
    }
  }
  writePixels(out, pixels);
  return out;
}

function hasStyles(layer) {
  const s = layer.styles;
  return Boolean(s && (s.glowEnabled || s.shadowEnabled || s.strokeEnabled));
}

/**
 * A document-sized canvas with the layer drawn as the composition draws it: mask applied, then
 * glow, drop shadow, stroke and the layer at its offset.
 */
function renderLayer(layer, width, height) {
  const canvas = newCanvas(width, height);
  const ctx = context2d(canvas);
  const source = maskedPixels(layer);
  const s = layer.styles ?? {};
  const draw = () => ctx.drawImage(source, layer.x, layer.y);
  if (s.glowEnabled) {
    ctx.save();
    ctx.shadowColor = s.glowColor;
    ctx.shadowBlur = s.glowBlur;
    draw();
    ctx.restore();
  }
  if (s.shadowEnabled) {
    ctx.save();
    ctx.shadowColor = s.shadowColor;
    ctx.shadowBlur = s.shadowBlur;
    ctx.shadowOffsetX = 4;
    ctx.shadowOffsetY = 6;
    draw();
    ctx.restore();
  }
  if (s.strokeEnabled) {
    const d = Math.max(2, s.strokeWidth);
    ctx.save();
    ctx.shadowColor = s.strokeColor;
    ctx.shadowBlur = 1;
    for (let k = 0; k < 8; k += 1) {
      const a = (k * Math.PI) / 4;
      ctx.shadowOffsetX = Math.round(Math.cos(a) * d);
      ctx.shadowOffsetY = Math.round(Math.sin(a) * d);
      draw();
    }
    ctx.restore();
  }
  draw();
  return canvas;
}

/** Draws one layer onto the work canvas at its opacity and mode. */
function drawLayer(ctx, layer, width, height) {
  ctx.save();
  ctx.globalAlpha = layer.opacity / 100;
  ctx.globalCompositeOperation = layer.blend;
  if ((!layer.mask || !layer.maskEnabled) && !hasStyles(layer)) ctx.drawImage(layer.canvas, layer.x, layer.y);
  else ctx.drawImage(renderLayer(layer, width, height), 0, 0);
  ctx.restore();
}

// The work canvas is kept between compositions: a new photograph-sized canvas at every redraw
// leaves the page collecting megabytes of canvases while a slider moves.
let cachedWork = null;

function workCanvas(width, height) {
  if (!cachedWork || cachedWork.width !== width || cachedWork.height !== height) cachedWork = newCanvas(width, height);
  return cachedWork;
}

function isNeutral(a) {
  return a.brightness === 100 && a.contrast === 100 && a.saturate === 100 && !a.sepia && !a.grayscale
    && !(a.hue % 360) && !a.invert && !a.blurPx;
}

/**
 * Composes the document onto `target` (resized to the document). With `filtersWork` false the
 * chain is computed on the buffer so the picture looks the same.
 * @param {{width:number, height:number, layers:any[], adjustments:any, reference:HTMLCanvasElement|null}} doc
 * @param {HTMLCanvasElement} target
 * @param {{compare?: boolean, filtersWork: boolean, layers?: any[]}} options
 */
function composeInto(doc, target, options) {
  const { width, height } = doc;
  if (target.width !== width) target.width = width;
  if (target.height !== height) target.height = height;
  const ctx = context2d(target);
  ctx.clearRect(0, 0, width, height);
  if (options.compare && doc.reference) {
    ctx.drawImage(doc.reference, 0, 0);
    return;
  }
  const work = workCanvas(width, height);
  const wctx = context2d(work);
  wctx.clearRect(0, 0, width, height);
  for (const layer of options.layers ?? doc.layers) if (layer.visible) drawLayer(wctx, layer, width, height);
  const a = doc.adjustments;
  if (isNeutral(a)) ctx.drawImage(work, 0, 0);
  else if (options.filtersWork) {
    ctx.save();
    ctx.filter = filterChain(a);
    ctx.drawImage(work, 0, 0);
    ctx.restore();
  } else {
    writePixels(target, applyFilterChain(readPixels(work), width, height, a));
  }
  if (a.vignette > 0) {
    const gradient = ctx.createRadialGradient(width / 2, height / 2, 0.25 * Math.min(width, height),
      width / 2, height / 2, 0.72 * Math.max(width, height));
    gradient.addColorStop(0, "rgba(0,0,0,0)");
    gradient.addColorStop(1, `rgba(0,0,0,${a.vignette / 100})`);
    ctx.save();
    ctx.fillStyle = gradient;
    ctx.fillRect(0, 0, width, height);
    ctx.restore();
  }
}

export { composeInto, hasStyles, renderLayer };
