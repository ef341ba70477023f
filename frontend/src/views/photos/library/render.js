// Canvas side of the catalogue: a decoded source rendered with its recipe, size and watermark,
// the histogram of a canvas, and the generated demo library.
import { PHOTO_OPS } from "../ops/index.js";
import { context2d, newCanvas, readPixels, writePixels } from "../canvas-kit.js";
import { changesTones, develop, normalizeRecipe, renderSize, watermarkLayout } from "./catalog.js";

/**
 * The source drawn into a canvas of the rendered size, turned and mirrored by the recipe, developed
 * when the recipe changes tones, and watermarked.
 * @param {HTMLCanvasElement|HTMLImageElement} source
 */
function renderPhoto(source, recipe, options = {}) {
  const r = normalizeRecipe(recipe);
  const sw = source.width;
  const sh = source.height;
  const { width, height } = renderSize(sw, sh, r, options);
  const canvas = newCanvas(width, height);
  const ctx = context2d(canvas);
  ctx.imageSmoothingQuality = "high";
  const quarter = r.rotateDeg === 90 || r.rotateDeg === 270;
  const [dw, dh] = quarter ? [height, width] : [width, height];
  ctx.save();
  ctx.translate(width / 2, height / 2);
  ctx.rotate((r.rotateDeg * Math.PI) / 180);
  ctx.scale(r.flipH ? -1 : 1, r.flipV ? -1 : 1);
  ctx.drawImage(source, -dw / 2, -dh / 2, dw, dh);
  ctx.restore();
  if (changesTones(r)) writePixels(canvas, develop(PHOTO_OPS, readPixels(canvas), width, height, r));
  const text = String(options.watermarkText ?? "").trim();
  if (text) {
    const w = watermarkLayout(width, height, options.watermarkPos, options.watermarkOpacity);
    ctx.save();
    ctx.globalAlpha = w.alpha;
    ctx.fillStyle = "#ffffff";
    ctx.font = `600 ${w.size}px "Segoe UI", system-ui, sans-serif`;
    ctx.shadowColor = "rgba(0,0,0,0.55)";
    ctx.shadowBlur = 6;
    ctx.textAlign = /** @type {CanvasTextAlign} */ (w.align);
    ctx.textBaseline = /** @type {CanvasTextBaseline} */ (w.baseline);
    ctx.fillText(text, w.x, w.y);
    ctx.restore();
  }
  return canvas;
}

/** Red, green, blue and luminance counts of the non-transparent pixels. */
function histogramOf(canvas) {
  const data = readPixels(canvas);
  const h = { r: new Array(256).fill(0), g: new Array(256).fill(0), b: new Array(256).fill(0), l: new Array(256).fill(0) };
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] === 0) continue;
    h.r[data[i]] += 1;
    h.g[data[i + 1]] += 1;
    h.b[data[i + 2]] += 1;
    h.l[Math.round(0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2])] += 1;
  }
  return h;
}

function drawHistogram(target, hist) {
  const ctx = context2d(target);
  const { width, height } = target;
  ctx.clearRect(0, 0, width, height);
  const max = Math.max(1, ...hist.l, ...hist.r, ...hist.g, ...hist.b);
  ctx.globalCompositeOperation = "lighter";
  for (const [key, colour] of [["r", "rgba(220,60,60,0.7)"], ["g", "rgba(60,180,90,0.7)"], ["b", "rgba(70,110,230,0.7)"]]) {
    ctx.fillStyle = colour;
    for (let x = 0; x < 256; x += 1) {
      const v = (hist[key][x] / max) * height;
      ctx.fillRect((x / 256) * width, height - v, width / 256 + 0.5, v);
    }
  }
  ctx.globalCompositeOperation = "source-over";
}

/** Tone pixels of a picture drawn 240 px wide, for the automatic tone. */
function autoTonePixels(source) {
  const width = 240;
  const height = Math.max(24, Math.round((source.height * width) / Math.max(1, source.width)));
  const canvas = newCanvas(width, height);
  context2d(canvas).drawImage(source, 0, 0, width, height);
  return readPixels(canvas);
}

const DEMO = Object.freeze([
  ["Portrait_Atelier_01.jpg", 960, 1200, ["#3b2f2f", "#b58547", "#f2e3c6"], "Velmar Z6", 5, "pick", "purple", ["portrait", "atelier"]],
  ["Cimes_Dorees_Alpes.jpg", 1280, 854, ["#1e3a5f", "#e0a458", "#fbe7c6"], "Orvin R5", 4, "pick", "yellow", ["montagne", "paysage"]],
  ["Architecture_Pierre.png", 1200, 900, ["#4a4e57", "#a69f91", "#e8e2d6"], "Velmar Z6", 4, "none", "blue", ["architecture"]],
  ["Foret_Sauge_Matin.webp", 1280, 854, ["#1f3b2d", "#5e826b", "#d6e5c9"], "Keska X100", 3, "none", "green", ["forêt", "matin"]],
  ["Studio_Mode_Warm.jpg", 1000, 1250, ["#5b2a2a", "#b86554", "#f5d0b5"], "Orvin R5", 5, "pick", "red", ["mode", "studio"]],
  ["Littoral_Ardoise.tiff", 1280, 720, ["#22313f", "#557496", "#c9d6e3"], "Keska X100", 2, "reject", "none", ["mer"]],
]);

/** One generated demo picture as a JPEG data URL. */
function demoPicture(width, height, colours) {
  const canvas = newCanvas(width, height);
  const ctx = context2d(canvas);
  const gradient = ctx.createLinearGradient(0, 0, width, height);
  colours.forEach((c, i) => gradient.addColorStop(i / 2, c));
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, width, height);
  ctx.fillStyle = "rgba(255,255,255,0.35)";
  ctx.beginPath();
  ctx.arc(width * 0.68, height * 0.32, Math.min(width, height) * 0.18, 0, Math.PI * 2);
  ctx.fill();
  ctx.fillStyle = "rgba(15,20,25,0.75)";
  ctx.beginPath();
  ctx.moveTo(0, height);
  ctx.quadraticCurveTo(width * 0.35, height * 0.55, width, height * 0.82);
  ctx.lineTo(width, height);
  ctx.fill();
  return canvas.toDataURL("image/jpeg", 0.86);
}

/** The six demo records (path "demo://Studio/{name}") with their data URLs. */
function demoLibrary(now = Date.now()) {
  return DEMO.map(([name, width, height, colours, camera, rating, flag, color, tags], n) => ({
    record: {
      path: `demo://Studio/${name}`, name, ext: name.slice(name.lastIndexOf(".") + 1), width, height,
      size: Math.round(0.32 * width * height + n * 142000), modifiedTs: Math.floor(now / 1000) - n * 86400,
      camera, rating, flag, color, tags, collections: n === 0 || n === 4 ? ["col_client"] : n === 1 ? ["col_social"] : [],
      recipe: n === 4 ? { presetId: "nude_editorial" } : {}, updatedAt: new Date(now).toISOString(),
    },
    dataUrl: demoPicture(width, height, colours),
  }));
}

export { autoTonePixels, demoLibrary, drawHistogram, histogramOf, renderPhoto };
