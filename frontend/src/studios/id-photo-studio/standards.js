// The identity-photo formats, the background colours, the 10 × 15 cm print sheet and the names
// and sizes of the three exports. None of this touches the page.

const DPI = 300;
/** Pixels per millimetre at 300 DPI (11.811). */
const MM_TO_PX = DPI / 25.4;
/** PDF points per millimetre (2.83465). */
const MM_TO_PT = 72 / 25.4;
const SHEET_W_MM = 150;
const SHEET_H_MM = 100;
const GAP_MM = 3;
const PREVIEW_W = 360;
const PREVIEW_SHEET_SCALE = 3;
const A4_PT = Object.freeze({ w: 595.28, h: 841.89 });

/**
 * @typedef {{id: string, label: string, wMm: number, hMm: number, headTop: number, eyeY: number, chinY: number}} IdStandard
 */

/** @type {readonly Readonly<IdStandard>[]} */
const STANDARDS = Object.freeze([
  { id: "fr_eu", label: "🇫🇷🇪🇺🇨🇭 France / UE / Suisse (35×45 mm)", wMm: 35, hMm: 45, headTop: 0.10, eyeY: 0.43, chinY: 0.80 },
  { id: "ca", label: "🇨🇦 Canada Passeport (50×70 mm)", wMm: 50, hMm: 70, headTop: 0.13, eyeY: 0.44, chinY: 0.72 },
  { id: "us", label: "🇺🇸 USA Passeport / Visa (51×51 mm)", wMm: 51, hMm: 51, headTop: 0.12, eyeY: 0.44, chinY: 0.76 },
  { id: "tr", label: "🇹🇷 Turquie Biométrique (50×60 mm)", wMm: 50, hMm: 60, headTop: 0.11, eyeY: 0.43, chinY: 0.77 },
  { id: "cn", label: "🇨🇳 Chine Passeport / Visa (33×48 mm)", wMm: 33, hMm: 48, headTop: 0.10, eyeY: 0.44, chinY: 0.76 },
  { id: "jp_cv", label: "🇯🇵 Japon CV Rirekisho (30×40 mm)", wMm: 30, hMm: 40, headTop: 0.11, eyeY: 0.44, chinY: 0.78 },
  { id: "uk", label: "🇬🇧 Royaume-Uni (35×45 mm)", wMm: 35, hMm: 45, headTop: 0.11, eyeY: 0.44, chinY: 0.79 },
  { id: "in", label: "🇮🇳 Inde Passeport / Visa (51×51 mm)", wMm: 51, hMm: 51, headTop: 0.12, eyeY: 0.44, chinY: 0.76 },
].map((row) => Object.freeze(row)));

/** @type {readonly Readonly<{id: string, label: string, color: string|null}>[]} */
const BG_COLORS = Object.freeze([
  { id: "none", label: "Original (sans retouche fond)", color: null },
  { id: "gray", label: "Gris clair officiel (ANTS / UE)", color: "#e7ebf0" },
  { id: "white", label: "Blanc pur (USA / Canada / Visa)", color: "#ffffff" },
  { id: "blue", label: "Bleu clair administratif", color: "#dce9f7" },
].map((row) => Object.freeze(row)));

/** A format by id; an unknown id gives the first (France / EU / Switzerland). @param {unknown} id */
function standardOf(id) {
  return STANDARDS.find((s) => s.id === id) ?? STANDARDS[0];
}

/** The target colour of a background mode as [r, g, b], or null for "none" and unknown modes. */
function bgTarget(mode) {
  const hex = BG_COLORS.find((c) => c.id === mode)?.color;
  if (!hex) return null;
  return [1, 3, 5].map((i) => Number.parseInt(hex.slice(i, i + 2), 16));
}

/**
 * How many photos of a format fit on the 150 × 100 mm sheet with 3 mm gaps and a 3 mm margin.
 * @param {{wMm: number, hMm: number}} std
 */
function computeGridFor10x15(std) {
  const cols = Math.max(1, Math.floor((SHEET_W_MM - 6 + GAP_MM) / (std.wMm + GAP_MM)));
  const rows = Math.max(1, Math.floor((SHEET_H_MM - 6 + GAP_MM) / (std.hMm + GAP_MM)));
  return { cols, rows, total: cols * rows };
}

/**
 * The sheet at s pixels per millimetre: its canvas size, the photo cell, the gap and the top-left
 * corner of each cell, the grid centred.
 * @param {{wMm: number, hMm: number}} std @param {number} s
 */
function sheetLayout(std, s) {
  const { cols, rows, total } = computeGridFor10x15(std);
  const width = Math.round(SHEET_W_MM * s);
  const height = Math.round(SHEET_H_MM * s);
  const cellW = Math.round(std.wMm * s);
  const cellH = Math.round(std.hMm * s);
  const gap = Math.round(GAP_MM * s);
  const x0 = Math.round((width - (cols * cellW + (cols - 1) * gap)) / 2);
  const y0 = Math.round((height - (rows * cellH + (rows - 1) * gap)) / 2);
  const cells = [];
  for (let row = 0; row < rows; row += 1) {
    for (let col = 0; col < cols; col += 1) cells.push({ x: x0 + col * (cellW + gap), y: y0 + row * (cellH + gap) });
  }
  return { width, height, cellW, cellH, gap, cells, cols, rows, total, markWidth: Math.max(1, 0.14 * s) };
}

/** The size of the photo preview: 360 px wide, high in the format's proportion. */
function previewSize(std) {
  return { w: PREVIEW_W, h: Math.round(PREVIEW_W * std.hMm / std.wMm) };
}

/** The single photo at 300 DPI: its pixel size and file name. */
function singlePhotoExport(std) {
  return {
    w: Math.round(std.wMm * MM_TO_PX),
    h: Math.round(std.hMm * MM_TO_PX),
    name: `photo-identite-${std.wMm}x${std.hMm}mm-300dpi.png`,
  };
}

/** The names of the sheet exports and the PDF's title and page boxes (points). */
function sheetExports(std) {
  const { total } = computeGridFor10x15(std);
  const sheetW = SHEET_W_MM * MM_TO_PT;
  const sheetH = SHEET_H_MM * MM_TO_PT;
  return {
    jpgName: `planche-10x15-${total}-photos-300dpi.jpg`,
    pdfName: `planche-identite-${total}-photos.pdf`,
    pdfTitle: `ID Photo Sheet 10x15 (${std.wMm}x${std.hMm} mm)`,
    sheetPt: { w: sheetW, h: sheetH },
    a4Pt: A4_PT,
    a4Offset: { x: (A4_PT.w - sheetW) / 2, y: (A4_PT.h - sheetH) / 2 },
  };
}

/** The line under the sheet preview. */
function sheetInfo(std) {
  return `10×15 cm (300 DPI) • ${computeGridFor10x15(std).total} × (${std.wMm}×${std.hMm} mm)`;
}

export {
  A4_PT, BG_COLORS, DPI, MM_TO_PT, MM_TO_PX, PREVIEW_SHEET_SCALE, PREVIEW_W, STANDARDS, bgTarget, computeGridFor10x15,
  previewSize, sheetExports, sheetInfo, sheetLayout, singlePhotoExport, standardOf,
};
