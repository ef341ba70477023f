// The page's one QR-code helper, used by the toolbox's QR tool, the TV server view and the Drop
// view: the code made by the QR generator library (the global `qrcode`), its drawing on a canvas
// and its SVG text.

/**
 * @typedef {{count: number, isDark: (row: number, column: number) => boolean}} QrModules
 */

/**
 * The code of a text: automatic version, error correction M, byte mode. Texts are encoded as
 * UTF-8: the library's default keeps one byte per character and would corrupt "€" or emoji.
 * @param {string} text
 * @param {any} [library] the generator, the page's global by default
 * @returns {QrModules|null} null when the library is missing
 */
function makeQr(text, library = globalThis.qrcode) {
  if (typeof library !== "function") return null;
  if (library.stringToBytesFuncs?.["UTF-8"]) library.stringToBytes = library.stringToBytesFuncs["UTF-8"];
  const code = library(0, "M");
  code.addData(String(text), "Byte");
  code.make();
  const count = code.getModuleCount();
  return { count, isDark: (row, column) => code.isDark(row, column) };
}

/**
 * The square of one module in a drawing of `size` pixels with a margin of 6 %: its corners are
 * floored from the inner size, and it is at least 1 px each way.
 * @param {number} row @param {number} column @param {number} count @param {number} size
 * @returns {{x: number, y: number, width: number, height: number}}
 */
function moduleRect(row, column, count, size) {
  const margin = Math.round(size * 0.06);
  const inner = size - 2 * margin;
  const x = margin + Math.floor((column * inner) / count);
  const y = margin + Math.floor((row * inner) / count);
  const right = margin + Math.floor(((column + 1) * inner) / count);
  const bottom = margin + Math.floor(((row + 1) * inner) / count);
  return { x, y, width: Math.max(1, right - x), height: Math.max(1, bottom - y) };
}

/**
 * Draws a code on a canvas of `size` pixels; without the library the canvas says so.
 * @param {HTMLCanvasElement} canvas @param {QrModules|null} qr @param {number} size
 * @param {string} [foreground] @param {string} [background]
 */
function drawQr(canvas, qr, size, foreground = "#000000", background = "#ffffff") {
  canvas.width = size;
  canvas.height = size;
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = background;
  context.fillRect(0, 0, size, size);
  if (!qr) {
    context.fillStyle = foreground;
    context.font = "14px sans-serif";
    context.fillText("Moteur QR indisponible", 20, size / 2);
    return;
  }
  context.fillStyle = foreground;
  for (let row = 0; row < qr.count; row += 1) {
    for (let column = 0; column < qr.count; column += 1) {
      if (!qr.isDark(row, column)) continue;
      const rect = moduleRect(row, column, qr.count, size);
      context.fillRect(rect.x, rect.y, rect.width, rect.height);
    }
  }
}

/** Escapes a colour for an attribute. @param {string} value */
function attribute(value) {
  return String(value).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/**
 * An SVG of the code with a quiet zone of 2 modules: viewBox "0 0 {n+4} {n+4}", one 1 × 1
 * rectangle per dark module at (column + 2, row + 2).
 * @param {QrModules} qr @param {number} size @param {string} foreground @param {string} background
 */
function qrSvg(qr, size, foreground, background) {
  const side = qr.count + 4;
  const cells = [];
  for (let row = 0; row < qr.count; row += 1) {
    for (let column = 0; column < qr.count; column += 1) {
      if (qr.isDark(row, column)) cells.push(`<rect x="${column + 2}" y="${row + 2}" width="1" height="1"/>`);
    }
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${side} ${side}" shape-rendering="crispEdges">`
    + `<rect width="${side}" height="${side}" fill="${attribute(background)}"/>`
    + `<g fill="${attribute(foreground)}">${cells.join("")}</g></svg>`;
}

/**
 * A scalable SVG of the code that fills its box (width and height 100 %), drawn with square cells
 * of `cell` units and a margin of `margin` units, white behind black.
 * @param {QrModules} qr @param {number} [cell] @param {number} [margin]
 */
function qrSvgScalable(qr, cell = 4, margin = 6) {
  const side = qr.count * cell + 2 * margin;
  const cells = [];
  for (let row = 0; row < qr.count; row += 1) {
    for (let column = 0; column < qr.count; column += 1) {
      if (qr.isDark(row, column)) cells.push(`M${margin + column * cell},${margin + row * cell}h${cell}v${cell}h-${cell}z`);
    }
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%" viewBox="0 0 ${side} ${side}" preserveAspectRatio="xMinYMin meet">`
    + `<rect width="${side}" height="${side}" fill="#ffffff"/><path d="${cells.join("")}" fill="#000000"/></svg>`;
}

/**
 * Fills a box with the scalable code of an address; without the library the box says so with the
 * address, and when drawing fails it shows the address alone. The address enters as text.
 * @param {HTMLElement} box @param {string} address
 */
function fillQrBox(box, address) {
  let qr = null;
  try {
    qr = makeQr(address);
    if (!qr) {
      box.replaceChildren("QR indisponible", document.createElement("br"), address);
      return;
    }
    box.innerHTML = qrSvgScalable(qr);
  } catch {
    box.replaceChildren(address);
  }
}

export { drawQr, fillQrBox, makeQr, moduleRect, qrSvg, qrSvgScalable };
