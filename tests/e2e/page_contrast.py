"""Contrast of a text element with what lies behind it, from the page's computed styles.

The text colour is laid over the element's background, which is itself every translucent background
of the element and its ancestors laid over the first opaque one (white when none is)."""

CONTRAST = """
const channels = (text) => {
  const [r, g, b, a] = text.match(/[\\d.]+/g).map(Number);
  return [r, g, b, a === undefined ? 1 : a];
};
const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
const luminance = ([r, g, b]) => {
  const linear = (v) => { const c = v / 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
};
const element = typeof arguments[0] === 'string' ? document.querySelector(arguments[0]) : arguments[0];
if (!element) return null;
const layers = [];
for (let node = element; node; node = node.parentElement) {
  const colour = channels(getComputedStyle(node).backgroundColor);
  if (colour[3] > 0) layers.push(colour);
  if (colour[3] >= 1) break;
}
const background = layers.reverse().reduce((under, layer) => over(layer, under), [255, 255, 255, 1]);
const text = over(channels(getComputedStyle(element).color), background);
const [a, b] = [luminance(text), luminance(background)];
return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
"""


def contrast(app, element):
    """The contrast ratio of an element (a selector or a WebElement); None when there is none."""
    return app.js(CONTRAST, element)
