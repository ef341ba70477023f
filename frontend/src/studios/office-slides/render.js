// Drawing one slide on a canvas: the thumbnails, the presenter, the PDF and the PNG exports all
// use it, so what is exported is what the slide list shows.

import { themeOf } from "./themes.js";
import { canvasFontPx, layoutText } from "./rules.js";

const FONT_STACK = "Inter, 'Segoe UI', sans-serif";

/** A rounded rectangle path, its radius limited to half the width and half the height. */
function roundedRect(ctx, x, y, w, h, r) {
  const radius = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + radius, y);
  ctx.arcTo(x + w, y, x + w, y + h, radius);
  ctx.arcTo(x + w, y + h, x, y + h, radius);
  ctx.arcTo(x, y + h, x, y, radius);
  ctx.arcTo(x, y, x + w, y, radius);
  ctx.closePath();
}

/**
 * Draws a slide over the whole canvas: the theme's gradient from the top-left corner (bg) to the
 * bottom-right corner (bg2), then the items in order. Pictures still being decoded are skipped.
 * @param {HTMLCanvasElement} canvas
 * @param {{items: any[]}} slide
 * @param {unknown} themeKey
 * @param {Map<string, CanvasImageSource>} [pictures] decoded pictures by item id
 */
function renderSlideToCanvas(canvas, slide, themeKey, pictures = new Map()) {
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  const t = themeOf(themeKey);
  const W = canvas.width;
  const H = canvas.height;
  const u = W / 960;
  const gradient = ctx.createLinearGradient(0, 0, W, H);
  gradient.addColorStop(0, t.bg);
  gradient.addColorStop(1, t.bg2);
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, W, H);
  for (const item of slide.items) {
    const x = item.x * W;
    const y = item.y * H;
    const w = item.w * W;
    const h = item.h * H;
    if (item.type === "shape") {
      ctx.fillStyle = item.bg ?? t.accent;
      roundedRect(ctx, x, y, w, h, (item.radius ?? 8) * u);
      ctx.fill();
    } else if (item.type === "image") {
      const picture = pictures.get(item.id);
      if (picture) ctx.drawImage(picture, x, y, w, h);
    } else if (item.type === "text") {
      const px = canvasFontPx(item.size, W);
      ctx.font = `${item.italic ? "italic " : ""}${item.bold ? 700 : 500} ${px}px ${FONT_STACK}`;
      ctx.fillStyle = item.color ?? t.text;
      ctx.textBaseline = "top";
      const align = item.align === "center" || item.align === "right" ? item.align : "left";
      ctx.textAlign = align;
      const anchor = align === "center" ? x + w / 2 : align === "right" ? x + w : x;
      for (const line of layoutText(item.text, w, px, (s) => ctx.measureText(s).width)) {
        ctx.fillText(line.text, anchor, y + line.top);
      }
    }
  }
}

export { renderSlideToCanvas };
