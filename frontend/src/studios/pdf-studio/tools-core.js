// Rules of the tools and of the PDF export that need no live page: link addresses, redaction
// matchers and boxes, the editors' limits, form field names, the rectangles of widgets, links and
// crop boxes, page decorations' texts, pixel filters and the annotation summary.

import { PT_PER_MM, formatMeasureLabel } from "./core.js";

const clamp = (/** @type {number} */ v, /** @type {number} */ lo, /** @type {number} */ hi) => Math.min(hi, Math.max(lo, v));

/** A link address as typed: null when cancelled or blank, "https://" added unless a scheme is there. */
export function normalizeLinkUrl(answer) {
  if (answer === null || answer === undefined) return null;
  const text = String(answer).trim();
  if (!text) return null;
  return /^(https?:\/\/|mailto:)/i.test(text) ? text : `https://${text}`;
}

export const EMAIL_PATTERN = /[\w.+-]+@[\w-]+\.[a-z]{2,}/i;
export const PHONE_PATTERN = /(?:\+?\d[\s.-]?){8,14}/;

/** The matcher of a redaction keyword (contained, case ignored); null for an empty query. */
export function keywordMatcher(query) {
  const needle = String(query ?? "").trim().toLowerCase();
  if (!needle) return null;
  return (/** @type {string} */ text) => String(text).toLowerCase().includes(needle);
}
export const emailMatcher = (/** @type {string} */ text) => EMAIL_PATTERN.test(String(text));
export const phoneMatcher = (/** @type {string} */ text) => PHONE_PATTERN.test(String(text));

/**
 * The blackout covering a whole text run; `tx` is the run's transform times the viewport's at
 * scale 1, `width` and `height` the viewport's size.
 */
export function redactionBox(tx, runWidth, width, height) {
  const fh = Math.hypot(tx[2], tx[3]) || 12;
  const e = tx[4];
  const f = tx[5];
  return {
    x: Math.max(0, e / width - 0.003),
    y: Math.max(0, (f - 0.92 * fh) / height - 0.002),
    w: Math.min(1, Math.max(0.02, runWidth / width) + 0.006),
    h: Math.min(1, Math.max(0.015, (1.18 * fh) / height) + 0.004),
  };
}

/** Whether two normalized boxes overlap. */
export function boxesMeet(a, b) {
  const ax0 = Math.min(a.x, a.x + a.w);
  const ay0 = Math.min(a.y, a.y + a.h);
  const bx0 = Math.min(b.x, b.x + b.w);
  const by0 = Math.min(b.y, b.y + b.h);
  return ax0 < bx0 + Math.abs(b.w) && bx0 < ax0 + Math.abs(a.w) && ay0 < by0 + Math.abs(b.h) && by0 < ay0 + Math.abs(a.h);
}

// ---- placing and editing items ------------------------------------------------------------------

export const MIN_DRAFT = 0.005;
export const TEXT_SIZE_MIN = 0.012;
export const TEXT_SIZE_MAX = 0.12;
export const TABLE_ROWS = Object.freeze({ min: 2, max: 16 });
export const TABLE_COLS = Object.freeze({ min: 2, max: 8 });
export const CHART_DATA = Object.freeze({ min: 2, max: 12 });

/** Whether a released draft is kept: a pen stroke of more than one point, or a box above 0.005. */
export function keepDraft(item) {
  if (item.type === "draw") return (item.points?.length ?? 0) > 1;
  return Math.abs(item.w ?? 0) > MIN_DRAFT || Math.abs(item.h ?? 0) > MIN_DRAFT;
}

/** The draft's geometry while dragging from `start` to `point`. */
export function dragDraft(item, start, point) {
  if (item.type === "draw") return { points: [...item.points, { x: point.x, y: point.y }] };
  if (item.type === "measure" || (item.type === "shape" && (item.shapeKind === "line" || item.shapeKind === "arrow"))) {
    return { x: start.x, y: start.y, w: point.x - start.x, h: point.y - start.y };
  }
  return { x: Math.min(start.x, point.x), y: Math.min(start.y, point.y), w: Math.abs(point.x - start.x), h: Math.abs(point.y - start.y) };
}

/** A resize of `orig` by the pointer's displacement (dx, dy), as the fields to change. */
export function resizeFields(orig, dx, dy) {
  if (orig.type === "text") return { sizeNorm: clamp((orig.sizeNorm ?? 18 / 780) + 0.5 * dy, TEXT_SIZE_MIN, TEXT_SIZE_MAX) };
  if (orig.type === "measure") return { w: (orig.w ?? 0) + dx, h: (orig.h ?? 0) + dy };
  return { w: Math.max(0.02, (orig.w ?? 0.1) + dx), h: Math.max(0.015, (orig.h ?? 0.05) + dy) };
}

/** A move of `orig` by (dx, dy): every point of a pen stroke moves too; nothing is clamped. */
export function moveFields(orig, dx, dy) {
  const fields = { x: orig.x + dx, y: orig.y + dy };
  if (Array.isArray(orig.points)) fields.points = orig.points.map((p) => ({ x: p.x + dx, y: p.y + dy }));
  return fields;
}

/** The top-left corner of a new table placed at `point`: kept inside the page. */
export const tablePosition = (point) => ({ x: clamp(point.x - 0.36, 0.05, 0.23), y: clamp(point.y, 0.05, 0.73) });

/** The height of a table of `rowCount` rows. */
export const tableHeight = (rowCount) => clamp(rowCount * 0.048, 0.08, 0.75);

/** Table editor steps; each returns the new rows, or the same rows when the limit is reached. */
export function tableAddRow(rows) {
  if (rows.length >= TABLE_ROWS.max) return rows;
  return [...rows, new Array(rows[0]?.length ?? 3).fill("")];
}
export function tableRemoveRow(rows) {
  return rows.length <= TABLE_ROWS.min ? rows : rows.slice(0, -1);
}
export function tableAddColumn(rows) {
  const cols = rows[0]?.length ?? 0;
  if (cols >= TABLE_COLS.max) return rows;
  return rows.map((row, i) => [...row, i === 0 ? `Col ${cols + 1}` : ""]);
}
export function tableRemoveColumn(rows) {
  const cols = rows[0]?.length ?? 0;
  return cols <= TABLE_COLS.min ? rows : rows.map((row) => row.slice(0, -1));
}

/** Chart editor steps on the data list. */
export const chartAddDatum = (data) => (data.length >= CHART_DATA.max ? data : [...data, { label: `Cat ${data.length + 1}`, val: 50 }]);
export const chartRemoveDatum = (data, index) => (data.length <= CHART_DATA.min ? data : data.filter((_, i) => i !== index));

/** The size of a placed signature: width from the style size, height from the image's ratio. */
export function signatureSize(size, canvasW, canvasH, ratio) {
  const w = clamp((size / 18) * 0.22, 0.12, 0.45);
  return { w, h: (w * (canvasW / canvasH)) / (ratio || 3) };
}

/** The height of an inserted image 0.36 wide. */
export const imageHeight = (canvasW, canvasH, ratio) => Math.min(0.55, (0.36 * (canvasW / canvasH)) / (ratio || 1));

/** The inline editor's left and top in percent of the canvas. */
export const editorPosition = (x, y) => ({ left: clamp(x * 100, 2, 72), top: clamp(y * 100, 2, 86) });

/** Centring along one axis: the position giving equal space on both sides, at least 0.02. */
export const centredPosition = (boundsSize, canvasSize) => Math.max(0.02, (1 - boundsSize / canvasSize) / 2);

/** The size stepper and sliders keep the size within 8 to 64. */
export const clampStyleSize = (size) => clamp(Math.round(Number(size) || 18), 8, 64);

/** Whether the edit-text tool's point lies in a run's box widened by 0.006 before and 0.008 after. */
export const runContains = (box, point) =>
  point.x >= box.x - 0.006 && point.x <= box.x + box.w + 0.008 && point.y >= box.y - 0.006 && point.y <= box.y + box.h + 0.008;

// ---- form fields, links and boxes of the exported PDF -------------------------------------------

/** A field name of ASCII letters, digits, "_", "." and "-"; every other character becomes "_". */
export const sanitizeFieldName = (name) => String(name).replace(/[^A-Za-z0-9_.-]/g, "_");

/** The name made unique among `used` (a Set, updated) by "_" and three random base-36 characters. */
export function uniqueFieldName(name, used, random = Math.random) {
  let candidate = name;
  while (used.has(candidate)) {
    let suffix = "";
    for (let i = 0; i < 3; i += 1) suffix += Math.floor(random() * 36).toString(36);
    candidate = `${name}_${suffix}`;
  }
  used.add(candidate);
  return candidate;
}

/**
 * Maps a point given on the displayed page (normalized, top-left origin) to the unrotated page's
 * user space of W × H points (bottom-left origin), for a page shown turned by `rotation`.
 */
export function displayToUser(nx, ny, W, H, rotation = 0) {
  switch (((rotation % 360) + 360) % 360) {
    case 90: return { x: ny * W, y: nx * H };
    case 180: return { x: (1 - nx) * W, y: ny * H };
    case 270: return { x: (1 - ny) * W, y: (1 - nx) * H };
    default: return { x: nx * W, y: (1 - ny) * H };
  }
}

/**
 * The rectangle of an item on the output page. `place` is where the displayed page lies:
 * {W, H, rotation} for a page kept at its size (rectangles turn with the page), or
 * {W, H, box: {x, y, width, height}} for a source page scaled and centred on a chosen paper size.
 */
export function itemRect(item, place) {
  const x0 = Math.min(item.x, item.x + (item.w ?? 0));
  const y0 = Math.min(item.y, item.y + (item.h ?? 0));
  const x1 = Math.max(item.x, item.x + (item.w ?? 0));
  const y1 = Math.max(item.y, item.y + (item.h ?? 0));
  let a;
  let b;
  if (place.box) {
    const { box } = place;
    a = { x: box.x + x0 * box.width, y: box.y + (1 - y1) * box.height };
    b = { x: box.x + x1 * box.width, y: box.y + (1 - y0) * box.height };
  } else {
    a = displayToUser(x0, y0, place.W, place.H, place.rotation);
    b = displayToUser(x1, y1, place.W, place.H, place.rotation);
  }
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
}

/** A form widget's rectangle: at least minW × minH points, its bottom never below the page. */
export function widgetRect(item, place, minW, minH) {
  const r = itemRect(item, place);
  return { x: r.x, y: Math.max(0, r.y), width: Math.max(minW, r.width), height: Math.max(minH, r.height) };
}

/**
 * The rectangle and turn to give a form widget so that, on a page shown turned by `rotation`, its
 * appearance reads upright and it still covers `rect` (user space). The widget is drawn from the
 * rectangle given, turned anticlockwise about its first corner, so that corner moves with the turn.
 */
export function widgetPlacement(rect, rotation) {
  const { x, y, width: w, height: h } = rect;
  switch (((rotation % 360) + 360) % 360) {
    case 90: return { x: x + w, y, width: h, height: w, rotate: 90 };
    case 180: return { x: x + w, y: y + h, width: w, height: h, rotate: 180 };
    case 270: return { x, y: y + h, width: h, height: w, rotate: 270 };
    default: return { x, y, width: w, height: h, rotate: 0 };
  }
}

/** A link annotation's /Rect [x1 y1 x2 y2], kept within the page's height. */
export function linkRect(item, place) {
  const r = itemRect(item, place);
  return [r.x, Math.max(0, r.y), r.x + r.width, Math.min(place.H, r.y + r.height)];
}

/** Crop margins in millimetres from the inputs' texts; negative or junk values count as 0. */
export function cropMargins(values) {
  const mm = (v) => Math.max(0, Number.parseFloat(v) || 0);
  return { top: mm(values.top), bottom: mm(values.bottom), left: mm(values.left), right: mm(values.right) };
}

/** The crop box: the media box reduced by the margins, each side at least 72 pt; null without margins. */
export function cropBoxRect(media, margins) {
  const { top, bottom, left, right } = margins;
  if (!(top > 0 || bottom > 0 || left > 0 || right > 0)) return null;
  return {
    x: media.x + left * PT_PER_MM,
    y: media.y + bottom * PT_PER_MM,
    width: Math.max(72, media.width - (left + right) * PT_PER_MM),
    height: Math.max(72, media.height - (top + bottom) * PT_PER_MM),
  };
}

/** The first Bates number from its input: at least 1; a non-number counts as 1. */
export function batesStart(text) {
  const n = Number.parseInt(String(text), 10);
  return Number.isFinite(n) && n >= 1 ? n : 1;
}

/** The Bates label of the page at `pageIndex`: the prefix and the number on six digits. */
export const batesLabel = (prefix, start, pageIndex) => `${prefix}${String(start + pageIndex).padStart(6, "0")}`;

/** A header or footer template with {page}, {total} and {date} replaced, in any case. */
export function expandTemplate(template, page, total, date = new Date().toLocaleDateString("fr-FR")) {
  return String(template ?? "")
    .replace(/\{page\}/gi, String(page))
    .replace(/\{total\}/gi, String(total))
    .replace(/\{date\}/gi, date);
}

/** Whether the export's settings ask for any decoration. */
export const decorationsActive = (settings) => Boolean(
  settings.numbering !== "none" || settings.watermark || settings.header || settings.footer || settings.batesPrefix || settings.cropMarks);

/** The "gray" and "scan-enhance" filters, in place on an RGBA buffer; other modes change nothing. */
export function applyPixelFilter(data, mode) {
  if (mode !== "gray" && mode !== "scan-enhance") return data;
  const map = (c) => clamp(Math.round((c - 128) * 1.32 + 118), 0, 255);
  for (let i = 0; i < data.length; i += 4) {
    const lum = 0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2];
    if (mode === "gray") {
      const g = Math.round(lum);
      data[i] = g; data[i + 1] = g; data[i + 2] = g;
    } else if (lum > 212) {
      data[i] = 255; data[i + 1] = 255; data[i + 2] = 255;
    } else {
      data[i] = map(data[i]); data[i + 1] = map(data[i + 1]); data[i + 2] = map(data[i + 2]);
    }
  }
  return data;
}

/** The lines of the invisible OCR layer: 60 non-blank lines of 140 characters Helvetica can draw. */
export function ocrLayerLines(text) {
  return String(text ?? "").split("\n")
    .map((line) => line.replace(/[^\x20-\x7E\xA0-\xFF]/g, " ").slice(0, 140))
    .filter((line) => line.trim())
    .slice(0, 60);
}

// ---- annotation list and summary ---------------------------------------------------------------

const LISTED = new Set(["note", "stamp", "blackout", "link", "form-text", "form-check", "measure"]);

/**
 * The listed annotations of every page: {pageIdx, item, row, line} with the list's row text and the
 * summary's line; `pagePts[i]` is the size in points of page i (for measurements).
 */
export function annotationEntries(pages, pagePts) {
  const entries = [];
  pages.forEach((page, pageIdx) => {
    const n = pageIdx + 1;
    for (const item of page.items ?? []) {
      if (!LISTED.has(item.type)) continue;
      let row;
      let line;
      if (item.type === "note") {
        row = `📝 P.${n}: ${item.text || "Note"}`;
        line = `[Page ${n}] NOTE : ${item.text ?? ""}`;
      } else if (item.type === "stamp") {
        row = `🏷 P.${n}: ${item.label}${item.author ? ` (${item.author})` : ""}`;
        line = `[Page ${n}] TAMPON : ${item.label}${item.author ? ` (${item.author} - ${item.date ?? ""})` : ""}`;
      } else if (item.type === "blackout") {
        row = `■ P.${n}: Zone biffée`;
        line = `[Page ${n}] BIFFURE PERMANENTE`;
      } else if (item.type === "link") {
        row = `🔗 P.${n}: ${item.url ?? ""}`;
        line = `[Page ${n}] LIEN : ${item.url ?? ""}`;
      } else if (item.type === "form-text") {
        row = `⌨ P.${n}: Champ "${item.fieldName ?? ""}"`;
        line = `[Page ${n}] CHAMP TEXTE ACROFORM : ${item.fieldName ?? ""}`;
      } else if (item.type === "form-check") {
        row = `☑ P.${n}: Case "${item.fieldName ?? ""}"`;
        line = `[Page ${n}] CASE À COCHER ACROFORM : ${item.fieldName ?? ""}`;
      } else {
        const label = formatMeasureLabel(item, pagePts[pageIdx] ?? { w: 595.28, h: 841.89 });
        row = `📏 P.${n}: ${label}`;
        line = `[Page ${n}] MESURE : ${label}`;
      }
      entries.push({ pageIdx, item, row, line });
    }
  });
  return entries;
}

/** The text of the annotation summary file, lines joined by LF. */
export function annotationSummary(entries, baseName, when) {
  return [`=== RÉCAPITULATIF DES ANNOTATIONS — ${baseName} ===`, `Exporté le ${when}`, "", ...entries.map((e) => e.line)].join("\n");
}
