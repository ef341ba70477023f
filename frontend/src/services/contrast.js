// Contrast of two colours as the accessibility guidelines define it, and the text colour that
// reads best on a given background. Pure: no DOM.

const LIGHT_TEXT = "#ffffff";
const DARK_TEXT = "#0f172a";

/**
 * The red, green and blue of a colour written "#rgb" or "#rrggbb"; null for anything else.
 * @param {unknown} text
 * @returns {[number, number, number] | null}
 */
function parseHexColour(text) {
  const match = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(String(text ?? "").trim());
  if (!match) return null;
  const digits = match[1].length === 3 ? [...match[1]].map((d) => d + d).join("") : match[1];
  return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16));
}

/** Relative luminance of an sRGB colour given as three 0–255 channels. */
function relativeLuminance([r, g, b]) {
  const linear = (channel) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/**
 * The contrast ratio of two colours, from 1 (same luminance) to 21 (black on white).
 * @param {[number, number, number]} first
 * @param {[number, number, number]} second
 */
function contrastRatio(first, second) {
  const a = relativeLuminance(first);
  const b = relativeLuminance(second);
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

/**
 * White or a near-black, whichever contrasts more with the background; white when the background
 * is not a colour this function reads.
 * @param {unknown} background
 */
function readableTextOn(background) {
  const rgb = parseHexColour(background);
  if (!rgb) return LIGHT_TEXT;
  const onLight = contrastRatio(rgb, /** @type {[number, number, number]} */ (parseHexColour(LIGHT_TEXT)));
  const onDark = contrastRatio(rgb, /** @type {[number, number, number]} */ (parseHexColour(DARK_TEXT)));
  return onLight >= onDark ? LIGHT_TEXT : DARK_TEXT;
}

export { contrastRatio, parseHexColour, readableTextOn };
