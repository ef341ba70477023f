// The live adjustments of the studio tab: recomputed from the stored base pixels at every frame,
// in a fixed order, each step only when its controls are off neutral.
import { colorBalance, curves, hslAdjust, levels, shadowsHighlights, tempVibranceClarity } from "../ops/tone.js";

const LIVE_NEUTRAL = Object.freeze({
  temperature: 0, vibrance: 0, clarity: 0, shadows: 0, highlights: 0,
  hslRange: "all", hslHue: 0, hslSat: 0, hslLight: 0,
  black: 0, gamma: 1, white: 255,
  curveShadows: 64, curveMid: 128, curveHighlights: 192, curveChannel: "rgb",
  balanceRed: 0, balanceGreen: 0, balanceBlue: 0, balanceRange: "mid",
  rotation: 0, scale: 100, skew: 0,
});

/** True when the geometric transform has to be drawn. */
function transformActive(s) {
  return s.rotation !== 0 || s.skew !== 0 || Math.abs(s.scale - 100) > 1;
}

/**
 * The colour steps on the base pixels; the transform is drawn by the caller on a canvas.
 * Everything at neutral gives a copy of the base, bit for bit.
 */
function liveAdjust(base, width, height, s, selection = null) {
  let buf = new Uint8ClampedArray(base);
  if (s.black !== 0 || Math.abs(s.gamma - 1) > 0.01 || s.white !== 255) {
    buf = levels(buf, s.black, s.gamma, s.white, 0, 255, selection);
  }
  if (s.curveShadows !== 64 || s.curveMid !== 128 || s.curveHighlights !== 192) {
    const points = [{ x: 0, y: 0 }, { x: 64, y: s.curveShadows }, { x: 128, y: s.curveMid },
      { x: 192, y: s.curveHighlights }, { x: 255, y: 255 }];
    buf = curves(buf, points, s.curveChannel, selection);
  }
  if (s.temperature !== 0 || s.vibrance !== 0 || s.clarity !== 0) {
    buf = tempVibranceClarity(buf, width, height, s.temperature, s.vibrance, s.clarity, selection);
  }
  if (s.shadows !== 0 || s.highlights !== 0) buf = shadowsHighlights(buf, s.shadows, s.highlights, selection);
  if (s.hslHue !== 0 || s.hslSat !== 0 || s.hslLight !== 0) {
    buf = hslAdjust(buf, s.hslHue, s.hslSat, s.hslLight, s.hslRange, selection);
  }
  if (s.balanceRed !== 0 || s.balanceGreen !== 0 || s.balanceBlue !== 0) {
    const triple = [s.balanceRed, s.balanceGreen, s.balanceBlue];
    const zero = [0, 0, 0];
    buf = colorBalance(buf, s.balanceRange === "shd" ? triple : zero, s.balanceRange === "mid" ? triple : zero,
      s.balanceRange === "hgl" ? triple : zero, selection);
  }
  return buf;
}

export { LIVE_NEUTRAL, liveAdjust, transformActive };
