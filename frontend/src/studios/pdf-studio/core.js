// The PDF studio's rules that need no live page: units, zoom, text-run boxes, text pages, page
// patterns, undo snapshots, item bounds, hit testing and the measurement label. The painter
// (painter.js) and the view build on these; tests call them directly.

/**
 * The 2D context that pdf.js draws a page into. A page is thousands of small drawing calls (one
 * per glyph); the engine's accelerated canvas, which runs on software GL where there is no GPU,
 * took 24 s for one text page under Xvfb, and the canvas kept in memory for reading
 * (willReadFrequently) 2 s on the same loaded machine. The first getContext call decides which.
 * @param {HTMLCanvasElement} canvas
 */
export function pageContext(canvas) {
  return /** @type {CanvasRenderingContext2D} */ (canvas.getContext("2d", { willReadFrequently: true }));
}

export const MM_PER_PT = 0.35277778;
export const PT_PER_MM = 2.83464567;
export const A4_PT = Object.freeze({ w: 595.28, h: 841.89 });
/** Width in pixels of a source page on screen at zoom 1; item sizes are relative to it. */
export const PAGE_PX = 780;
export const UNDO_LIMIT = 35;
export const ZOOM_MIN = 0.55;
export const ZOOM_MAX = 2.2;
export const ZOOM_FIT_MAX = 1.85;
export const ZOOM_STEP = 0.15;
export const DEFAULT_FONT = "Inter, Segoe UI, sans-serif";

export const STAMPS = Object.freeze([
  ["APPROUVÉ", "#059669"], ["CONFIDENTIEL", "#dc2626"], ["PAYÉ", "#1d4ed8"],
  ["URGENT", "#ea580c"], ["BROUILLON", "#475569"], ["COPIE CONFORME", "#0f766e"],
].map(([label, color]) => Object.freeze({ label, color })));

export const HIGHLIGHT_COLORS = Object.freeze([
  ["Jaune", "rgba(250, 204, 21, 0.42)", "#facc15"], ["Vert", "rgba(52, 211, 153, 0.38)", "#34d399"],
  ["Rose", "rgba(244, 114, 182, 0.38)", "#f472b6"], ["Cyan", "rgba(34, 211, 238, 0.36)", "#22d3ee"],
].map(([name, fill, swatch]) => Object.freeze({ name, fill, swatch })));

export const COLOR_SWATCHES = Object.freeze([
  ["#111827", "Noir"], ["#1d4ed8", "Bleu"], ["#dc2626", "Rouge"], ["#059669", "Vert"], ["#ea580c", "Orange"],
].map(([color, name]) => Object.freeze({ color, name })));

export const FONTS = Object.freeze([
  [DEFAULT_FONT, "Inter / Sans-Serif", "Inter / Sans"],
  ["Arial, Helvetica, sans-serif", "Arial / Helvetica", "Arial / Helvetica"],
  ["Georgia, Times New Roman, serif", "Georgia / Serif", "Georgia / Serif"],
  ["Times New Roman, Times, serif", "Times New Roman", "Times New Roman"],
  ["JetBrains Mono, Consolas, monospace", "JetBrains Mono (Code)", "JetBrains Mono"],
  ["Segoe Script, Brush Script MT, cursive", "Cursive / Manuscrit", "Cursive / Manuscrit"],
].map(([value, label, barLabel]) => Object.freeze({ value, label, barLabel })));

export const MEASURE_SCALES = Object.freeze([
  [1, "1:1 (mm réels page)"], [10, "1:10 (cm)"], [50, "1:50 (plan archi)"], [100, "1:100 (mètres)"],
].map(([value, label]) => Object.freeze({ value, label })));

/** The style the next item takes. */
export function initialStyleState() {
  return {
    color: "#111827", fontFamily: DEFAULT_FONT, bold: false, italic: false, underline: false,
    align: "left", rotDeg: 0, textBg: false, size: 18, opacity: 1, shapeKind: "rect",
    shapeFill: false, highlightColor: HIGHLIGHT_COLORS[0].fill, stampLabel: "APPROUVÉ", stampColor: "#059669",
  };
}

/** "it_" and eight base-36 characters; `random` is injectable for tests. */
export function uid(random = Math.random) {
  let out = "it_";
  for (let i = 0; i < 8; i += 1) out += Math.floor(random() * 36).toString(36);
  return out;
}

const round2 = (/** @type {number} */ v) => Math.round(v * 100) / 100;
const clamp = (/** @type {number} */ v, /** @type {number} */ lo, /** @type {number} */ hi) => Math.min(hi, Math.max(lo, v));

/** One zoom step in or out (direction +1 or -1), rounded to two decimals and kept in range. */
export function stepZoom(zoom, direction) {
  return clamp(round2(zoom + direction * ZOOM_STEP), ZOOM_MIN, ZOOM_MAX);
}

/** The zoom that fits a page to the viewport's width. */
export function fitZoom(viewportWidth, showRulers) {
  const avail = Math.max(320, viewportWidth - (showRulers ? 76 : 44));
  return clamp(round2(avail / PAGE_PX), ZOOM_MIN, ZOOM_FIT_MAX);
}

export const zoomLabel = (/** @type {number} */ zoom) => `${Math.round(zoom * 100)}%`;

/**
 * A text run's normalized box. `tx` is the run's transform already multiplied by the viewport's;
 * `kind` "edit" gives the click-to-edit box, "search" the search box.
 */
export function textRunBox(tx, runWidth, scale, width, height, kind = "edit") {
  const fh = Math.hypot(tx[2], tx[3]) || 12;
  const e = tx[4];
  const f = tx[5];
  if (kind === "search") {
    return {
      x: Math.max(0, e / width), y: Math.max(0, (f - 0.9 * fh) / height),
      w: Math.max(0.02, (runWidth * scale) / width), h: Math.max(0.015, (1.15 * fh) / height),
    };
  }
  return {
    x: Math.max(0, e / width), y: Math.max(0, (f - 0.88 * fh) / height),
    w: Math.min(1, Math.max(0.02, (runWidth * scale) / width)), h: Math.min(1, Math.max(0.014, (1.15 * fh) / height)),
    fontSizeNorm: fh / width,
  };
}

export const TEXT_PAGE = Object.freeze({ width: 1190, height: 1684, margin: 84, lineHeight: 34, font: `400 22px ${DEFAULT_FONT}` });
export const LINES_PER_PAGE = Math.floor((TEXT_PAGE.height - 2 * TEXT_PAGE.margin) / TEXT_PAGE.lineHeight);

/**
 * Splits a text into pages of wrapped lines; `measure(text)` gives a text's width in pixels.
 * An empty text still gives one empty page.
 */
export function textToPageLines(text, measure) {
  const maxWidth = TEXT_PAGE.width - 2 * TEXT_PAGE.margin;
  /** @type {string[]} */
  const lines = [];
  for (const raw of String(text).replace(/\r\n/g, "\n").split("\n")) {
    if (raw.trim() === "") {
      lines.push("");
      continue;
    }
    let line = "";
    for (const word of raw.split(" ")) {
      const candidate = line ? `${line} ${word}` : word;
      if (line && measure(candidate) > maxWidth) {
        lines.push(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push(line);
  }
  /** @type {string[][]} */
  const pages = [];
  for (let i = 0; i < lines.length; i += LINES_PER_PAGE) pages.push(lines.slice(i, i + LINES_PER_PAGE));
  return pages.length ? pages : [[]];
}

/** Page pattern spacing in pixels for a canvas `w` wide: 8 mm for lined, 5 mm for grid and dots. */
export function patternStep(style, w) {
  if (style === "lined") return Math.max(14, Math.round((w / 210) * 8));
  if (style === "grid" || style === "dots") return Math.max(14, Math.round((w / 210) * 5));
  return 0;
}

/** The y positions of a lined page's lines. */
export function linedRows(w, h) {
  const step = patternStep("lined", w);
  const rows = [];
  for (let y = Math.round(0.09 * h); y < h - step; y += step) rows.push(y);
  return rows;
}

/** A deep copy of an item list (point and row lists copied). */
export function cloneItems(items) {
  return items.map((item) => {
    const copy = { ...item };
    if (Array.isArray(item.points)) copy.points = item.points.map((p) => ({ ...p }));
    if (Array.isArray(item.rows)) copy.rows = item.rows.map((row) => [...row]);
    if (Array.isArray(item.data)) copy.data = item.data.map((d) => ({ ...d }));
    return copy;
  });
}

/** Snapshot before a change to a page's items: at most 35 kept, the redo stack cleared. */
export function pushUndo(page) {
  page.undoStack.push(cloneItems(page.items));
  while (page.undoStack.length > UNDO_LIMIT) page.undoStack.shift();
  page.redoStack = [];
}

/** Undo (`from` undoStack, `to` redoStack) or redo (the mirror); false when there is nothing to do. */
function swapSnapshot(page, from, to) {
  const snapshot = page[from].pop();
  if (!snapshot) return false;
  page[to].push(cloneItems(page.items));
  page.items = snapshot;
  return true;
}
export const undoPage = (page) => swapSnapshot(page, "undoStack", "redoStack");
export const redoPage = (page) => swapSnapshot(page, "redoStack", "undoStack");

/** A fresh page record. */
export function makePage(fields = {}) {
  return {
    id: uid(), sourceIdx: -1, origIndex: -1, extraRot: 0, blankA4: false, pageStyle: "blank",
    items: [], undoStack: [], redoStack: [], ...fields,
  };
}

/** The label of a measurement on a page of `pagePt` points. */
export function formatMeasureLabel(item, pagePt) {
  const scale = Number(item.scale) || 1;
  const d = Math.hypot((item.w || 0) * pagePt.w, (item.h || 0) * pagePt.h) * MM_PER_PT;
  const r = d * scale;
  const inches = (d / 25.4).toFixed(2);
  if (r >= 1000) return `${(r / 1000).toFixed(2)} m (1:${scale})`;
  if (scale > 1 || r >= 100) return `${(r / 10).toFixed(1)} cm${scale > 1 ? ` (1:${scale})` : ` (${inches} in)`}`;
  return `${r.toFixed(1)} mm (${inches} in)`;
}

/** The CSS font of a text item at `px` pixels. */
export function textFont(item, px) {
  return `${item.italic ? "italic " : ""}${item.bold ? 700 : 500} ${px}px ${item.fontFamily || DEFAULT_FONT}`;
}

export const textPx = (item, w) => Math.max(10, Math.round((item.sizeNorm || 18 / PAGE_PX) * w));
export const checkPx = (item, w) => Math.max(14, Math.round((item.sizeNorm || 24 / PAGE_PX) * w));

/** The item's box in pixels on a canvas of w × h; `measureCtx` measures text. */
export function getItemBounds(item, w, h, measureCtx) {
  if (item.type === "text") {
    const px = textPx(item, w);
    const lines = String(item.text ?? "").split("\n");
    if (measureCtx) measureCtx.font = textFont(item, px);
    const widest = Math.max(40, ...lines.map((line) => (measureCtx ? measureCtx.measureText(line).width : line.length * px * 0.55)));
    return { x: item.x * w - 4, y: item.y * h - 4, w: widest + 8, h: lines.length * px * 1.25 + 8 };
  }
  if (item.type === "check") {
    const side = 1.2 * checkPx(item, w);
    return { x: item.x * w - side / 2, y: item.y * h - side / 2, w: side, h: side };
  }
  if (item.type === "draw") {
    const pts = item.points ?? [];
    if (!pts.length) return { x: item.x * w - 6, y: item.y * h - 6, w: 12, h: 12 };
    const xs = pts.map((p) => p.x * w);
    const ys = pts.map((p) => p.y * h);
    const x0 = Math.min(...xs);
    const y0 = Math.min(...ys);
    return { x: x0 - 6, y: y0 - 6, w: Math.max(...xs) - x0 + 12, h: Math.max(...ys) - y0 + 12 };
  }
  const iw = item.w ?? 0.1;
  const ih = item.h ?? 0.05;
  return {
    x: Math.min(item.x, item.x + iw) * w, y: Math.min(item.y, item.y + ih) * h,
    w: Math.max(14, Math.abs(iw) * w), h: Math.max(14, Math.abs(ih) * h),
  };
}

/** The item under a normalized point, top of the list first, and whether it is a resize grab. */
export function hitTest(page, point, selId, w, h, measureCtx) {
  const px = point.x * w;
  const py = point.y * h;
  const items = page.items ?? [];
  for (let i = items.length - 1; i >= 0; i -= 1) {
    const item = items[i];
    const b = getItemBounds(item, w, h, measureCtx);
    if (item.id === selId && item.type !== "draw" && item.type !== "check") {
      if (Math.abs(px - (b.x + b.w)) <= 12 && Math.abs(py - (b.y + b.h)) <= 12) return { item, resize: true };
    }
    if (px >= b.x - 4 && px <= b.x + b.w + 4 && py >= b.y - 4 && py <= b.y + b.h + 4) return { item, resize: false };
  }
  return null;
}

/** The values of a bar or line chart's five guides, from the top. */
export function chartGuideValues(data) {
  const max = Math.max(1, ...data.map((d) => Number(d.val) || 0));
  return [0, 1, 2, 3, 4].map((g) => Math.round(max * (1 - g / 4)));
}

export const DEFAULT_CHART_DATA = Object.freeze([{ label: "A", val: 40 }, { label: "B", val: 75 }, { label: "C", val: 55 }]);
export const CHART_PALETTE = Object.freeze(["#2563eb", "#10b981", "#f59e0b", "#ef4444", "#8b5cf6", "#06b6d4", "#ec4899"]);

/** Splits a text into lines no wider than `maxWidth`, by words. */
export function wrapWords(text, maxWidth, measure) {
  const out = [];
  for (const para of String(text).split("\n")) {
    let line = "";
    for (const word of para.split(/\s+/).filter(Boolean)) {
      const candidate = line ? `${line} ${word}` : word;
      if (line && measure(candidate) > maxWidth) {
        out.push(line);
        line = word;
      } else line = candidate;
    }
    out.push(line);
  }
  return out;
}

/** The document name typed by the user, without a final ".pdf"; null when empty. */
export function baseNameFrom(text) {
  const name = String(text).trim().replace(/\.pdf$/i, "");
  return name || null;
}

/** The kind of an imported file: "pdf", "image", "text" or null. */
export function fileKind(name, type) {
  const lower = String(name).toLowerCase();
  const ext = lower.includes(".") ? lower.slice(lower.lastIndexOf(".") + 1) : "";
  if (type === "application/pdf" || ext === "pdf") return "pdf";
  if (String(type).startsWith("image/") || ["png", "jpg", "jpeg", "webp", "bmp", "gif"].includes(ext)) return "image";
  if (String(type).startsWith("text/") || ["txt", "md", "csv", "json", "log"].includes(ext)) return "text";
  return null;
}

/** A file name with its last extension replaced by ".pdf". */
export function pdfNameFor(name) {
  const dot = name.lastIndexOf(".");
  return `${dot > 0 ? name.slice(0, dot) : name}.pdf`;
}

/** An image's page size in points: 1 px = 1 pt, scaled down to the A4 width when wider. */
export function imagePageSize(width, height) {
  if (width <= A4_PT.w) return { w: width, h: height };
  return { w: A4_PT.w, h: (height * A4_PT.w) / width };
}
