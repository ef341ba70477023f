// The drawings of the "Créer" tab: gradient backgrounds, title layers with their five styles and
// sticker layers.
import { context2d, newCanvas } from "../canvas-kit.js";

const TITLE_FONT = '"Segoe UI", system-ui, sans-serif';

/** A document-sized canvas filled with a three-stop diagonal gradient ("#a,#b,#c"). */
function gradientCanvas(width, height, stops) {
  const canvas = newCanvas(width, height);
  const ctx = context2d(canvas);
  const [a, b, c] = stops.split(",");
  const gradient = ctx.createLinearGradient(0, 0, width, height);
  gradient.addColorStop(0, a);
  gradient.addColorStop(0.55, b);
  gradient.addColorStop(1, c);
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, width, height);
  return canvas;
}

/** The title's font size for a document: max(26, round(size × min(w, h) / 720)). */
function titleFontSize(titleSize, width, height) {
  return Math.max(26, Math.round((titleSize * Math.min(width, height)) / 720));
}

/** A document-sized canvas with the title centred on the point in the chosen style. */
function titleCanvas(width, height, text, x, y, style, titleSize, foreground) {
  const canvas = newCanvas(width, height);
  const ctx = context2d(canvas);
  const H = titleFontSize(titleSize, width, height);
  ctx.font = `900 ${H}px ${TITLE_FONT}`;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  if (style === "neon") {
    ctx.save();
    ctx.shadowColor = foreground;
    ctx.shadowBlur = Math.round(0.45 * H);
    ctx.fillStyle = "#ffffff";
    ctx.fillText(text, x, y);
    ctx.restore();
    ctx.lineWidth = Math.max(2, H / 24);
    ctx.strokeStyle = foreground;
    ctx.strokeText(text, x, y);
  } else if (style === "gradient") {
    const gradient = ctx.createLinearGradient(0, y - H / 2, 0, y + H / 2);
    gradient.addColorStop(0, "#ffffff");
    gradient.addColorStop(0.5, foreground);
    gradient.addColorStop(1, "#0f172a");
    ctx.shadowColor = "rgba(0,0,0,0.65)";
    ctx.shadowBlur = 14;
    ctx.shadowOffsetY = 5;
    ctx.fillStyle = gradient;
    ctx.fillText(text, x, y);
  } else if (style === "3d") {
    ctx.fillStyle = "#0f172a";
    for (let k = Math.max(4, Math.round(H / 10)); k >= 1; k -= 1) ctx.fillText(text, x + k, y + k);
    ctx.fillStyle = foreground;
    ctx.fillText(text, x, y);
  } else if (style === "outline") {
    ctx.lineJoin = "round";
    ctx.lineWidth = Math.max(6, H / 6);
    ctx.strokeStyle = "#0f172a";
    ctx.strokeText(text, x, y);
    ctx.fillStyle = foreground;
    ctx.fillText(text, x, y);
  } else {
    ctx.fillStyle = foreground;
    ctx.fillText(text, x, y);
  }
  return canvas;
}

/** A badge (a text of more than two UTF-16 units) as a pill, or an emoji, centred on the document. */
function stickerCanvas(width, height, text, foreground) {
  const canvas = newCanvas(width, height);
  const ctx = context2d(canvas);
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  if (text.length > 2) {
    const h = Math.max(24, Math.round(0.055 * Math.min(width, height)));
    ctx.font = `900 ${h}px ${TITLE_FONT}`;
    const pillW = ctx.measureText(text).width + 1.4 * h;
    const pillH = 1.8 * h;
    const x = (width - pillW) / 2, y = (height - pillH) / 2, r = pillH / 2;
    ctx.beginPath();
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + pillW, y, x + pillW, y + pillH, r);
    ctx.arcTo(x + pillW, y + pillH, x, y + pillH, r);
    ctx.arcTo(x, y + pillH, x, y, r);
    ctx.arcTo(x, y, x + pillW, y, r);
    ctx.closePath();
    ctx.fillStyle = foreground;
    ctx.fill();
    ctx.fillStyle = "#ffffff";
    ctx.fillText(text, width / 2, height / 2);
  } else {
    const size = Math.max(64, Math.round(0.16 * Math.min(width, height)));
    ctx.font = `${size}px "Segoe UI Emoji", "Noto Color Emoji", sans-serif`;
    ctx.fillText(text, width / 2, height / 2);
  }
  return canvas;
}

export { gradientCanvas, stickerCanvas, titleCanvas, titleFontSize };
