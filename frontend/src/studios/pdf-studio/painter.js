// The one painter of annotation items: the screen, the print and every export call drawAnnotations;
// only the export mode differs (links, form fields and the grid are screen only). It uses nothing
// but the 2D context it is given, so it runs on any canvas.

import {
  CHART_PALETTE, DEFAULT_CHART_DATA, MM_PER_PT, chartGuideValues, checkPx, formatMeasureLabel,
  getItemBounds, textFont, textPx, wrapWords,
} from "./core.js";

const SCREEN_ONLY = new Set(["link", "form-text", "form-check"]);

/** The millimetre grid of the screen: lines every 10 mm with numbered bands on the top and left. */
function drawGrid(ctx, w, h, pagePt) {
  const stepX = (10 / (pagePt.w * MM_PER_PT)) * w;
  const stepY = (10 / (pagePt.h * MM_PER_PT)) * h;
  ctx.save();
  ctx.strokeStyle = "rgba(59, 130, 246, 0.16)";
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let x = stepX; x < w; x += stepX) { ctx.moveTo(x, 0); ctx.lineTo(x, h); }
  for (let y = stepY; y < h; y += stepY) { ctx.moveTo(0, y); ctx.lineTo(w, y); }
  ctx.stroke();
  ctx.fillStyle = "rgba(15, 23, 42, 0.72)";
  ctx.fillRect(0, 0, w, 16);
  ctx.fillRect(0, 0, 18, h);
  ctx.strokeStyle = "#ffffff";
  ctx.fillStyle = "#ffffff";
  ctx.font = "600 9px monospace";
  ctx.beginPath();
  let n = 1;
  for (let x = stepX; x < w; x += stepX, n += 1) {
    ctx.moveTo(x, 10); ctx.lineTo(x, 16);
    if (n % 2 === 0) ctx.fillText(String(n), x + 2, 9);
  }
  n = 1;
  for (let y = stepY; y < h; y += stepY, n += 1) {
    ctx.moveTo(12, y); ctx.lineTo(18, y);
    if (n % 2 === 0) ctx.fillText(String(n), 1, y - 2);
  }
  ctx.stroke();
  ctx.restore();
}

function drawText(ctx, item, w, h) {
  const px = textPx(item, w);
  const lines = String(item.text ?? "").split("\n");
  ctx.font = textFont(item, px);
  const widths = lines.map((line) => ctx.measureText(line).width);
  const block = Math.max(20, ...widths);
  const x0 = item.x * w;
  const y0 = item.y * h;
  if (item.textBg) {
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(x0 - 3, y0 - 2, block + 6, lines.length * 1.25 * px + 4);
  }
  ctx.fillStyle = item.color || "#111827";
  ctx.textBaseline = "top";
  lines.forEach((line, i) => {
    const lx = item.align === "center" ? x0 + (block - widths[i]) / 2 : item.align === "right" ? x0 + block - widths[i] : x0;
    const ly = y0 + i * 1.25 * px;
    ctx.fillText(line, lx, ly);
    if (item.underline && line) ctx.fillRect(lx, ly + 1.03 * px, widths[i], Math.max(1.2, 0.08 * px));
  });
}

function drawStamp(ctx, item, b) {
  const color = item.color || "#dc2626";
  ctx.translate(b.x + b.w / 2, b.y + b.h / 2);
  ctx.rotate(-0.08);
  ctx.translate(-(b.x + b.w / 2), -(b.y + b.h / 2));
  ctx.strokeStyle = color;
  ctx.lineWidth = Math.max(2, 0.022 * b.w);
  ctx.strokeRect(b.x, b.y, b.w, b.h);
  ctx.strokeRect(b.x + 4, b.y + 4, b.w - 8, b.h - 8);
  ctx.fillStyle = color;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  const cy = b.y + b.h / 2;
  ctx.font = `800 ${Math.max(10, Math.round(0.34 * b.h))}px Space Grotesk, Inter, sans-serif`;
  ctx.fillText(item.label || "APPROUVÉ", b.x + b.w / 2, cy - 0.14 * b.h);
  const sub = item.author ? `${item.author} • ${item.date ?? ""}` : String(item.date ?? "");
  ctx.font = `600 ${Math.max(8, Math.round(0.18 * b.h))}px JetBrains Mono, monospace`;
  ctx.fillText(sub, b.x + b.w / 2, cy + 0.24 * b.h);
}

function drawNote(ctx, item, b, w) {
  ctx.fillStyle = "#fef08a";
  ctx.fillRect(b.x, b.y, b.w, b.h);
  ctx.strokeStyle = "#ca8a04";
  ctx.lineWidth = 1.5;
  ctx.strokeRect(b.x, b.y, b.w, b.h);
  const px = Math.max(10, Math.round(0.015 * w));
  ctx.font = `600 ${px}px Inter, sans-serif`;
  ctx.fillStyle = "#422006";
  ctx.textBaseline = "top";
  wrapWords(item.text || "Note", b.w - 14, (t) => ctx.measureText(t).width)
    .forEach((line, i) => ctx.fillText(line, b.x + 7, b.y + 8 + i * 1.25 * px));
}

function drawLink(ctx, item, b, w) {
  ctx.fillStyle = "rgba(14, 165, 233, 0.14)";
  ctx.fillRect(b.x, b.y, b.w, b.h);
  ctx.setLineDash([5, 3]);
  ctx.strokeStyle = "#0284c7";
  ctx.lineWidth = 1.8;
  ctx.strokeRect(b.x, b.y, b.w, b.h);
  ctx.setLineDash([]);
  ctx.fillStyle = "#0369a1";
  ctx.font = `700 ${Math.max(9, Math.round(0.013 * w))}px Inter, sans-serif`;
  ctx.textBaseline = "top";
  ctx.fillText(`🔗 ${(item.url || "https://...").slice(0, 32)}`, b.x + 4, b.y + 3);
}

function drawFormField(ctx, item, b, w) {
  ctx.fillStyle = item.type === "form-text" ? "rgba(99, 102, 241, 0.14)" : "rgba(99, 102, 241, 0.18)";
  ctx.fillRect(b.x, b.y, b.w, b.h);
  ctx.strokeStyle = "#4f46e5";
  if (item.type === "form-text") {
    ctx.setLineDash([4, 3]);
    ctx.lineWidth = 1.6;
    ctx.strokeRect(b.x, b.y, b.w, b.h);
    ctx.setLineDash([]);
    ctx.fillStyle = "#3730a3";
    ctx.font = `600 ${Math.max(9, Math.round(Math.min(0.55 * b.h, 0.014 * w)))}px Inter, sans-serif`;
    ctx.textBaseline = "middle";
    ctx.fillText(`⌨ ${item.fieldName || "champ_texte"}`, b.x + 5, b.y + b.h / 2);
  } else {
    ctx.lineWidth = 1.8;
    ctx.strokeRect(b.x, b.y, b.w, b.h);
    ctx.fillStyle = "#3730a3";
    ctx.font = `700 ${Math.max(10, Math.round(0.75 * b.h))}px sans-serif`;
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.fillText("☑", b.x + b.w / 2, b.y + b.h / 2);
  }
}

function drawShape(ctx, item, w, h, b, opacity) {
  ctx.strokeStyle = item.color || "#111827";
  ctx.fillStyle = item.color || "#111827";
  const lw = Math.max(1.5, (item.strokeNorm ?? 0.003) * w);
  ctx.lineWidth = lw;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  const kind = item.shapeKind || "rect";
  if (kind === "rect" || kind === "ellipse") {
    ctx.beginPath();
    if (kind === "rect") ctx.rect(b.x, b.y, b.w, b.h);
    else ctx.ellipse(b.x + b.w / 2, b.y + b.h / 2, b.w / 2, b.h / 2, 0, 0, Math.PI * 2);
    if (item.fill) {
      ctx.globalAlpha = opacity * 0.22;
      ctx.fill();
      ctx.globalAlpha = opacity;
    }
    ctx.stroke();
    return;
  }
  const x1 = item.x * w;
  const y1 = item.y * h;
  const x2 = (item.x + (item.w ?? 0.1)) * w;
  const y2 = (item.y + (item.h ?? 0.05)) * h;
  ctx.beginPath();
  ctx.moveTo(x1, y1);
  ctx.lineTo(x2, y2);
  if (kind === "arrow") {
    const angle = Math.atan2(y2 - y1, x2 - x1);
    const len = Math.max(10, 4.2 * lw);
    for (const side of [-0.45, 0.45]) {
      ctx.moveTo(x2, y2);
      ctx.lineTo(x2 - len * Math.cos(angle + side), y2 - len * Math.sin(angle + side));
    }
  }
  ctx.stroke();
}

function drawMeasure(ctx, item, w, h, pagePt) {
  const x1 = item.x * w;
  const y1 = item.y * h;
  const x2 = (item.x + (item.w ?? 0)) * w;
  const y2 = (item.y + (item.h ?? 0)) * h;
  const color = item.color || "#2563eb";
  const angle = Math.atan2(y2 - y1, x2 - x1) + Math.PI / 2;
  const half = Math.max(6, 0.009 * w);
  ctx.strokeStyle = color;
  ctx.lineWidth = Math.max(1.8, 0.0024 * w);
  ctx.beginPath();
  ctx.moveTo(x1, y1);
  ctx.lineTo(x2, y2);
  for (const [px, py] of [[x1, y1], [x2, y2]]) {
    ctx.moveTo(px - half * Math.cos(angle), py - half * Math.sin(angle));
    ctx.lineTo(px + half * Math.cos(angle), py + half * Math.sin(angle));
  }
  ctx.stroke();
  const fpx = Math.max(10, Math.round(0.0145 * w));
  ctx.font = `700 ${fpx}px JetBrains Mono, monospace`;
  const label = formatMeasureLabel(item, pagePt);
  const tw = ctx.measureText(label).width + 12;
  const th = 1.35 * fpx;
  const mx = (x1 + x2) / 2;
  const my = (y1 + y2) / 2 - 0.9 * fpx;
  ctx.fillStyle = "#1e3a8a";
  ctx.fillRect(mx - tw / 2, my - th / 2, tw, th);
  ctx.fillStyle = "#ffffff";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText(label, mx, my);
}

function drawTable(ctx, item, b, w) {
  const rows = item.rows?.length ? item.rows : [["Col 1", "Col 2"], ["", ""]];
  const cols = Math.max(1, ...rows.map((row) => row.length));
  const rh = b.h / rows.length;
  const cw = b.w / cols;
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(b.x, b.y, b.w, b.h);
  ctx.fillStyle = item.headerBg || item.color || "#1d4ed8";
  ctx.fillRect(b.x, b.y, b.w, rh);
  ctx.fillStyle = "rgba(148, 163, 184, 0.09)";
  for (let r = 2; r < rows.length; r += 2) ctx.fillRect(b.x, b.y + r * rh, b.w, rh);
  ctx.strokeStyle = "rgba(100, 116, 139, 0.55)";
  ctx.lineWidth = Math.max(1, 0.0014 * w);
  ctx.strokeRect(b.x, b.y, b.w, b.h);
  ctx.beginPath();
  for (let r = 1; r < rows.length; r += 1) { ctx.moveTo(b.x, b.y + r * rh); ctx.lineTo(b.x + b.w, b.y + r * rh); }
  for (let c = 1; c < cols; c += 1) { ctx.moveTo(b.x + c * cw, b.y); ctx.lineTo(b.x + c * cw, b.y + b.h); }
  ctx.stroke();
  const px = Math.max(9, Math.min(Math.round(0.42 * rh), Math.round((item.sizeNorm ?? 0.017) * w)));
  ctx.textBaseline = "middle";
  rows.forEach((row, r) => row.forEach((cell, c) => {
    if (!cell) return;
    ctx.save();
    ctx.beginPath();
    ctx.rect(b.x + c * cw + 4, b.y + r * rh + 1, cw - 8, rh - 2);
    ctx.clip();
    ctx.font = `${r === 0 ? 700 : 500} ${px}px ${item.fontFamily || "Inter, Segoe UI, sans-serif"}`;
    ctx.fillStyle = r === 0 ? "#ffffff" : "#0f172a";
    ctx.fillText(String(cell), b.x + c * cw + 6, b.y + r * rh + rh / 2);
    ctx.restore();
  }));
}

function drawChart(ctx, item, b, w) {
  const data = item.data?.length ? item.data : DEFAULT_CHART_DATA;
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(b.x, b.y, b.w, b.h);
  ctx.strokeStyle = "rgba(148, 163, 184, 0.6)";
  ctx.lineWidth = Math.max(1, 0.0014 * w);
  ctx.strokeRect(b.x, b.y, b.w, b.h);
  ctx.fillStyle = "#0f172a";
  ctx.font = `700 ${Math.max(11, Math.round(0.085 * b.h))}px Inter, sans-serif`;
  ctx.textAlign = "center";
  ctx.textBaseline = "top";
  ctx.fillText(item.title || "Graphique", b.x + b.w / 2, b.y + 0.04 * b.h);
  const left = b.x + Math.max(20, 0.12 * b.w);
  const right = b.x + b.w - Math.max(20, 0.06 * b.w);
  const top = b.y + Math.max(20, 0.19 * b.h);
  const bottom = b.y + b.h - Math.max(20, 0.18 * b.h);
  const pw = right - left;
  const ph = bottom - top;
  const lpx = Math.max(8, Math.round(0.055 * b.h));
  ctx.font = `500 ${lpx}px Inter, sans-serif`;
  if (item.chartType === "pie") {
    const total = data.reduce((s, d) => s + Math.max(0, Number(d.val) || 0), 0) || 1;
    const r = Math.min(0.34 * pw, 0.46 * ph);
    const cx = b.x + 0.34 * b.w;
    const cy = top + ph / 2;
    let a = -Math.PI / 2;
    data.forEach((d, i) => {
      const slice = (Math.max(0, Number(d.val) || 0) / total) * Math.PI * 2;
      ctx.fillStyle = CHART_PALETTE[i % 7];
      ctx.beginPath();
      ctx.moveTo(cx, cy);
      ctx.arc(cx, cy, r, a, a + slice);
      ctx.closePath();
      ctx.fill();
      a += slice;
    });
    ctx.textAlign = "left";
    ctx.textBaseline = "middle";
    data.forEach((d, i) => {
      const ly = top + i * 1.65 * lpx + lpx / 2;
      ctx.fillStyle = CHART_PALETTE[i % 7];
      ctx.fillRect(b.x + 0.64 * b.w, ly - lpx / 2, lpx, lpx);
      ctx.fillStyle = "#0f172a";
      ctx.fillText(`${d.label}: ${d.val}`, b.x + 0.64 * b.w + lpx * 1.5, ly);
    });
    return;
  }
  const guides = chartGuideValues(data);
  const max = Math.max(1, ...data.map((d) => Number(d.val) || 0));
  ctx.strokeStyle = "rgba(148, 163, 184, 0.35)";
  ctx.lineWidth = 1;
  ctx.textAlign = "right";
  ctx.textBaseline = "middle";
  guides.forEach((value, g) => {
    const y = top + (g / 4) * ph;
    ctx.beginPath();
    ctx.moveTo(left, y);
    ctx.lineTo(right, y);
    ctx.stroke();
    ctx.fillStyle = "#475569";
    ctx.fillText(String(value), left - 5, y);
  });
  const slot = pw / data.length;
  const yOf = (v) => bottom - (Math.max(0, Number(v) || 0) / max) * ph;
  ctx.textAlign = "center";
  if (item.chartType === "line") {
    ctx.strokeStyle = "#2563eb";
    ctx.lineWidth = Math.max(2, 0.006 * b.w);
    ctx.beginPath();
    data.forEach((d, i) => (i ? ctx.lineTo : ctx.moveTo).call(ctx, left + slot * (i + 0.5), yOf(d.val)));
    ctx.stroke();
  }
  data.forEach((d, i) => {
    const cx = left + slot * (i + 0.5);
    const y = yOf(d.val);
    ctx.fillStyle = CHART_PALETTE[i % 7];
    if (item.chartType === "line") {
      ctx.beginPath();
      ctx.arc(cx, y, Math.max(3, 0.011 * b.w), 0, Math.PI * 2);
      ctx.fill();
    } else {
      ctx.fillRect(cx - 0.29 * slot, y, 0.58 * slot, bottom - y);
      ctx.fillStyle = "#0f172a";
      ctx.textBaseline = "bottom";
      ctx.fillText(String(d.val), cx, y - 2);
    }
    ctx.fillStyle = "#0f172a";
    ctx.textBaseline = "top";
    ctx.fillText(String(d.label ?? "").slice(0, 10), cx, bottom + 4);
  });
}

function drawItem(ctx, item, w, h, options) {
  const b = getItemBounds(item, w, h, ctx);
  const opacity = item.opacity ?? 1;
  ctx.save();
  ctx.globalAlpha = opacity;
  if (item.rotDeg && item.type !== "draw" && item.type !== "stamp") {
    ctx.translate(b.x + b.w / 2, b.y + b.h / 2);
    ctx.rotate((item.rotDeg * Math.PI) / 180);
    ctx.translate(-(b.x + b.w / 2), -(b.y + b.h / 2));
  }
  switch (item.type) {
    case "text": drawText(ctx, item, w, h); break;
    case "whiteout": ctx.fillStyle = "#ffffff"; ctx.fillRect(b.x, b.y, b.w, b.h); break;
    case "blackout": ctx.fillStyle = "#05080c"; ctx.fillRect(b.x, b.y, b.w, b.h); break;
    case "highlight": ctx.fillStyle = item.hlColor || "rgba(250, 204, 21, 0.42)"; ctx.fillRect(b.x, b.y, b.w, b.h); break;
    case "check":
      ctx.fillStyle = item.color || "#111827";
      ctx.font = `700 ${checkPx(item, w)}px Segoe UI Symbol, Inter, sans-serif`;
      ctx.textAlign = "center";
      ctx.textBaseline = "middle";
      ctx.fillText("✓", item.x * w, item.y * h);
      break;
    case "sig":
    case "image": {
      const img = options.getImage?.(item.img);
      if (img) ctx.drawImage(img, b.x, b.y, b.w, b.h);
      break;
    }
    case "stamp": drawStamp(ctx, item, b); break;
    case "note": drawNote(ctx, item, b, w); break;
    case "link": drawLink(ctx, item, b, w); break;
    case "form-text":
    case "form-check": drawFormField(ctx, item, b, w); break;
    case "shape": drawShape(ctx, item, w, h, b, opacity); break;
    case "draw": {
      const pts = item.points ?? [];
      if (pts.length >= 2) {
        ctx.strokeStyle = item.color || "#111827";
        ctx.lineWidth = Math.max(1.5, (item.widthNorm ?? 0.003) * w);
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.beginPath();
        pts.forEach((p, i) => (i ? ctx.lineTo(p.x * w, p.y * h) : ctx.moveTo(p.x * w, p.y * h)));
        ctx.stroke();
      }
      break;
    }
    case "measure": drawMeasure(ctx, item, w, h, options.pagePt); break;
    case "table": drawTable(ctx, item, b, w); break;
    case "chart": drawChart(ctx, item, b, w); break;
    default: break;
  }
  ctx.restore();
}

function drawSelection(ctx, item, w, h) {
  const b = getItemBounds(item, w, h, ctx);
  ctx.save();
  ctx.strokeStyle = "#10b981";
  ctx.lineWidth = 2;
  ctx.setLineDash([6, 4]);
  ctx.strokeRect(b.x, b.y, b.w, b.h);
  ctx.setLineDash([]);
  if (item.type !== "draw" && item.type !== "check") {
    ctx.fillStyle = "#10b981";
    ctx.fillRect(b.x + b.w - 6, b.y + b.h - 6, 12, 12);
    ctx.strokeStyle = "#ffffff";
    ctx.strokeRect(b.x + b.w - 6, b.y + b.h - 6, 12, 12);
  }
  ctx.restore();
}

/**
 * Clears the canvas and paints the grid (screen only), the search boxes, the items in list order,
 * the item being drawn and the selection frame. Options: forExport, showGrid, searchBoxes,
 * previewItem, selId, pagePt (points, for measurement labels), getImage(src).
 */
export function drawAnnotations(ctx, items, w, h, options = {}) {
  const pagePt = options.pagePt ?? { w: 595.28, h: 841.89 };
  const opts = { ...options, pagePt };
  const forExport = Boolean(options.forExport);
  ctx.clearRect(0, 0, w, h);
  if (options.showGrid && !forExport) drawGrid(ctx, w, h, pagePt);
  if (!forExport) {
    for (const box of options.searchBoxes ?? []) {
      ctx.save();
      ctx.fillStyle = "rgba(34, 211, 238, 0.35)";
      ctx.fillRect(box.x * w, box.y * h, box.w * w, box.h * h);
      ctx.strokeStyle = "#06b6d4";
      ctx.lineWidth = 2;
      ctx.strokeRect(box.x * w, box.y * h, box.w * w, box.h * h);
      ctx.restore();
    }
  }
  const list = options.previewItem ? [...items, options.previewItem] : items;
  for (const item of list) {
    if (forExport && SCREEN_ONLY.has(item.type)) continue;
    drawItem(ctx, item, w, h, opts);
  }
  if (!forExport && options.selId) {
    const selected = items.find((item) => item.id === options.selId);
    if (selected) drawSelection(ctx, selected, w, h);
  }
}
