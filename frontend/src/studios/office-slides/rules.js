// The editor's small rules: moving and resizing within the slide, sizes and offsets, colours and
// sizes as the PowerPoint package writes them, and the base name of exported files. None of them
// touches the page.

/** Slide size in EMU: 10 × 5.625 inches. */
const SLIDE_CX = 9144000;
const SLIDE_CY = 5143500;
/** Font sizes are given on a slide 960 units wide; each unit is 0.75 pt, written in hundredths. */
const DEFAULT_TEXT_SIZE = 24;
const MIN_W = 0.06;
const MIN_H = 0.04;

/** v kept within lo and hi; when the range is empty the lower bound wins. */
const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));

/**
 * The position of an item dragged by (dx, dy), fractions of the slide: the whole box stays on it.
 * @param {{x: number, y: number, w: number, h: number}} start @param {number} dx @param {number} dy
 */
function movedBox(start, dx, dy) {
  return { x: clamp(start.x + dx, 0, 1 - start.w), y: clamp(start.y + dy, 0, 1 - start.h) };
}

/**
 * The size of an item whose corner handle was dragged by (dx, dy): at least 0.06 × 0.04 of the
 * slide and never past its right or bottom edge.
 * @param {{x: number, y: number, w: number, h: number}} start @param {number} dx @param {number} dy
 */
function resizedBox(start, dx, dy) {
  return { w: clamp(start.w + dx, MIN_W, 1 - start.x), h: clamp(start.h + dy, MIN_H, 1 - start.y) };
}

/** A text size after "A−" (−4) or "A+" (+4), within 12 and 96. @param {unknown} size @param {number} step */
function steppedSize(size, step) {
  return clamp((Number(size) || DEFAULT_TEXT_SIZE) + step, 12, 96);
}

/** The position of a duplicate: 0.03 further right and down, each at most 0.85. */
function duplicateOffset(item) {
  return { x: Math.min(0.85, item.x + 0.03), y: Math.min(0.85, item.y + 0.03) };
}

/** A colour as six upper-case hex digits ("#" removed, padded with "0", cut); none gives 0F172A. */
function hex6(colour) {
  if (typeof colour !== "string" || colour === "") return "0F172A";
  return colour.replace(/#/g, "").padEnd(6, "0").slice(0, 6).toUpperCase();
}

/** A box of normalized values in EMU, rounded. */
function emuBox(item) {
  return {
    x: Math.round(item.x * SLIDE_CX),
    y: Math.round(item.y * SLIDE_CY),
    cx: Math.round(item.w * SLIDE_CX),
    cy: Math.round(item.h * SLIDE_CY),
  };
}

/** A run's size in hundredths of a point: size × 0.75 pt. @param {unknown} size */
function runSize(size) {
  return Math.round((Number(size) || DEFAULT_TEXT_SIZE) * 75);
}

/**
 * The base of exported file names: the deck's title ("presentation" when blank), with every run of
 * characters other than ASCII letters and digits, "_", "-", blanks and À to ÿ turned into one "_".
 * @param {unknown} title
 */
function exportBaseName(title) {
  const trimmed = String(title ?? "").trim() || "presentation";
  return trimmed.replace(/[^a-zA-Z0-9_\-\s\u00C0-\u00FF]+/g, "_");
}

/**
 * The lines of a text box as drawn on a canvas: each paragraph wrapped by words to the box width
 * (a line breaks before the word that would overflow, never leaving a line empty), each line with
 * its top relative to the box: 1.3 × px between the lines of a paragraph and 1.35 × px between
 * paragraphs.
 * @param {string} text @param {number} maxWidth @param {number} px
 * @param {(line: string) => number} measure the width of a line in the font being drawn
 * @returns {{text: string, top: number}[]}
 */
function layoutText(text, maxWidth, px, measure) {
  const lines = [];
  let top = 0;
  for (const paragraph of String(text ?? "").split(/\r?\n/)) {
    let line = "";
    let first = true;
    const push = (value) => {
      if (!first) top += 1.3 * px;
      lines.push({ text: value, top });
      first = false;
    };
    for (const word of paragraph.split(" ")) {
      const candidate = line === "" ? word : `${line} ${word}`;
      if (line !== "" && measure(candidate) > maxWidth) {
        push(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    push(line);
    top += 1.35 * px;
  }
  return lines;
}

/** The canvas font size of a text item: max(10, round(size × width ÷ 960)). */
function canvasFontPx(size, canvasWidth) {
  return Math.max(10, Math.round((Number(size) || DEFAULT_TEXT_SIZE) * (canvasWidth / 960)));
}

export {
  DEFAULT_TEXT_SIZE, SLIDE_CX, SLIDE_CY, canvasFontPx, duplicateOffset, emuBox, exportBaseName, hex6,
  layoutText, movedBox, resizedBox, runSize, steppedSize,
};
