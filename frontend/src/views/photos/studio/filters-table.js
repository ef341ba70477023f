// The one-shot filters of the studio tab: button key → toast label and operation on a layer buffer.
import { maskedBlend } from "../ops/common.js";
import {
  bloom, boxBlur, channelShift, emboss, halftone, highPass, motionBlur, noise, oilPaint, pixelate, radialBlur, sobel,
  unsharpMask,
} from "../ops/filters.js";
import { removeBackground } from "../ops/local.js";
import { desaturate, invert, posterize, threshold } from "../ops/tone.js";

/** @type {Readonly<Record<string, {label: string, run: (buf: Uint8ClampedArray, w: number, h: number, mask: any, tolerance: number) => Uint8ClampedArray}>>} */
const STUDIO_FILTERS = Object.freeze({
  blur: { label: "Flou Gaussien", run: (b, w, h, m) => boxBlur(b, w, h, 3, m) },
  motion: { label: "Flou directionnel", run: (b, w, h, m) => motionBlur(b, w, h, 14, 0, m) },
  radial: { label: "Flou Radial", run: (b, w, h, m) => radialBlur(b, w, h, 12, m) },
  sharpen: { label: "Netteté", run: (b, w, h, m) => unsharpMask(b, w, h, 1.3, 2, m) },
  highpass: { label: "Passe-Haut", run: (b, w, h, m) => highPass(b, w, h, 4, m) },
  bloom: { label: "Bloom / Lueur", run: (b, w, h, m) => bloom(b, w, h, 0.55, m) },
  oil: { label: "Peinture Huile", run: (b, w, h, m) => oilPaint(b, w, h, 3, m) },
  halftone: { label: "Trame Halftone", run: (b, w, h, m) => halftone(b, w, h, 8, m) },
  shift: { label: "Aberration chromatique", run: (b, w, h, m) => channelShift(b, w, h, 6, m) },
  emboss: { label: "Estampage / Relief", run: (b, w, h, m) => emboss(b, w, h, m) },
  sobel: { label: "Contours Sobel", run: (b, w, h, m) => sobel(b, w, h, m) },
  pixelate: { label: "Pixelliser", run: (b, w, h, m) => pixelate(b, w, h, 12, m) },
  noise: { label: "Grain / Bruit", run: (b, w, h, m) => noise(b, 26, true, m) },
  posterize: { label: "Postériser", run: (b, w, h, m) => posterize(b, 5, m) },
  threshold: { label: "Seuil N&B", run: (b, w, h, m) => threshold(b, 128, m) },
  desaturate: { label: "Désaturer", run: (b, w, h, m) => desaturate(b, "luminance", m) },
  invert: { label: "Inverser", run: (b, w, h, m) => invert(b, m) },
  cutout: { label: "Détourage automatique", run: (b, w, h, m, tolerance) => maskedBlend(b, removeBackground(b, w, h, tolerance + 6), m) },
});

export { STUDIO_FILTERS };
