// The live adjustments of the "🎛️ Studio" tab: the first change on a layer takes a snapshot and
// keeps its pixels as the base; every frame recomputes from that base, so moving a control back
// and forth never accumulates rounding.
import { context2d, copyCanvas, readPixels, writePixels } from "../canvas-kit.js";
import { LIVE_NEUTRAL, liveAdjust, transformActive } from "./live-adjust.js";

const CONTROLS = Object.freeze({
  temperature: "pvLTemp", vibrance: "pvLVib", clarity: "pvLClar", shadows: "pvLShad", highlights: "pvLHigh",
  hslRange: "pvLHslRange", hslHue: "pvLHue", hslSat: "pvLSat", hslLight: "pvLLum",
  black: "pvLBlack", gamma: "pvLGamma", white: "pvLWhite",
  curveShadows: "pvLCurveS", curveMid: "pvLCurveM", curveHighlights: "pvLCurveH", curveChannel: "pvLCurveCh",
  balanceRed: "pvLBalR", balanceGreen: "pvLBalG", balanceBlue: "pvLBalB", balanceRange: "pvLBalRange",
  rotation: "pvLRot", scale: "pvLScale", skew: "pvLSkew",
});

/** The text shown beside a slider (the gamma with two decimals). */
function shownValue(id, value) {
  return id === "pvLGamma" ? Number(value).toFixed(2) : String(value);
}

class LiveAdjuster {
  /** @type {{layerId: string, pixels: Uint8ClampedArray}|null} */
  base = null;
  /** How long the last recomputation and redraw took, in milliseconds (for the benchmark). */
  lastApplyMs = 0;
  #frame = 0;
  #root;
  #host;

  /**
   * @param {HTMLElement} root
   * @param {{doc: import("../photo-doc.js").PhotoDocument, redraw: () => void, toast: (t: string) => void}} host
   */
  constructor(root, host) {
    this.#root = root;
    this.#host = host;
    for (const [key, id] of Object.entries(CONTROLS)) {
      const input = this.#input(id);
      const update = () => {
        const shown = root.querySelector(`#${id}Val`);
        if (shown) shown.textContent = shownValue(id, input.value);
        if (key.startsWith("curve")) this.drawCurve();
        this.changed();
      };
      input.addEventListener("input", update);
      input.addEventListener("change", update);
    }
    this.#bindCurveCanvas();
    this.drawCurve();
  }

  #input(id) {
    return /** @type {HTMLInputElement} */ (this.#root.querySelector(`#${id}`));
  }

  /** The controls' current values. */
  settings() {
    const out = {};
    for (const [key, id] of Object.entries(CONTROLS)) {
      const value = this.#input(id).value;
      out[key] = typeof LIVE_NEUTRAL[key] === "number" ? Number(value) : value;
    }
    return /** @type {typeof LIVE_NEUTRAL} */ (out);
  }

  /** A control moved: start from the active layer's base (taking it first) and redraw at the next frame. */
  changed() {
    const { doc } = this.#host;
    const layer = doc.active;
    if (!layer) return;
    if (!this.base || this.base.layerId !== layer.id) {
      if (this.base) this.base = null;
      doc.snapshot();
      this.base = { layerId: layer.id, pixels: new Uint8ClampedArray(readPixels(layer.canvas)) };
    }
    if (this.#frame) return;
    this.#frame = requestAnimationFrame(() => {
      this.#frame = 0;
      this.apply();
    });
  }

  /** Recomputes the layer from its base with the current controls. */
  apply() {
    const started = performance.now();
    this.#apply();
    this.lastApplyMs = performance.now() - started;
  }

  #apply() {
    const { doc } = this.#host;
    const layer = this.base && doc.layers.find((l) => l.id === this.base.layerId);
    if (!layer || layer.canvas.width * layer.canvas.height * 4 !== this.base.pixels.length) {
      this.base = null;
      return;
    }
    const s = this.settings();
    const { width, height } = layer.canvas;
    const out = liveAdjust(this.base.pixels, width, height, s, doc.selectionForLayer(layer));
    writePixels(layer.canvas, out);
    if (transformActive(s)) {
      const copy = copyCanvas(layer.canvas);
      const ctx = context2d(layer.canvas);
      ctx.save();
      ctx.clearRect(0, 0, width, height);
      ctx.translate(width / 2, height / 2);
      ctx.rotate((s.rotation * Math.PI) / 180);
      ctx.transform(1, 0, Math.tan((s.skew * Math.PI) / 180), 1, 0, 0);
      ctx.scale(s.scale / 100, s.scale / 100);
      ctx.translate(-width / 2, -height / 2);
      ctx.drawImage(copy, 0, 0);
      ctx.restore();
    }
    this.#host.redraw();
  }

  /** Puts every control back to neutral without touching the pixels. */
  #neutralControls() {
    for (const [key, id] of Object.entries(CONTROLS)) {
      const input = this.#input(id);
      input.value = String(LIVE_NEUTRAL[key]);
      const shown = this.#root.querySelector(`#${id}Val`);
      if (shown) shown.textContent = shownValue(id, input.value);
    }
    this.drawCurve();
  }

  /** Another action starts: the result stays and the controls return to neutral. */
  end() {
    if (this.#frame) {
      cancelAnimationFrame(this.#frame);
      this.#frame = 0;
      if (this.base) this.apply();
    }
    this.base = null;
    this.#neutralControls();
  }

  /** "↺ Réinit. réglage": the base pixels come back. */
  reset() {
    const { doc } = this.#host;
    const layer = this.base && doc.layers.find((l) => l.id === this.base.layerId);
    if (this.#frame) cancelAnimationFrame(this.#frame);
    this.#frame = 0;
    if (layer && layer.canvas.width * layer.canvas.height * 4 === this.base.pixels.length) writePixels(layer.canvas, this.base.pixels);
    this.base = null;
    this.#neutralControls();
    this.#host.redraw();
    this.#host.toast("Réglages remis à zéro.");
  }

  /** The curve through its five points on the small canvas. */
  drawCurve() {
    const canvas = /** @type {HTMLCanvasElement|null} */ (this.#root.querySelector("#pvCurve"));
    if (!canvas) return;
    const s = this.settings();
    const ctx = context2d(canvas);
    const w = canvas.width, h = canvas.height;
    ctx.clearRect(0, 0, w, h);
    ctx.strokeStyle = "rgba(128,128,128,0.35)";
    ctx.lineWidth = 1;
    for (let k = 1; k < 4; k += 1) {
      ctx.beginPath(); ctx.moveTo((k * w) / 4, 0); ctx.lineTo((k * w) / 4, h); ctx.stroke();
      ctx.beginPath(); ctx.moveTo(0, (k * h) / 4); ctx.lineTo(w, (k * h) / 4); ctx.stroke();
    }
    const points = [[0, 0], [64, s.curveShadows], [128, s.curveMid], [192, s.curveHighlights], [255, 255]];
    ctx.strokeStyle = { r: "#ef4444", g: "#22c55e", b: "#3b82f6" }[s.curveChannel] ?? "#a855f7";
    ctx.lineWidth = 2;
    ctx.beginPath();
    points.forEach(([x, y], i) => (i ? ctx.lineTo((x / 255) * w, h - (y / 255) * h) : ctx.moveTo(0, h)));
    ctx.stroke();
    ctx.fillStyle = ctx.strokeStyle;
    for (const [x, y] of points.slice(1, 4)) {
      ctx.beginPath(); ctx.arc((x / 255) * w, h - (y / 255) * h, 4, 0, Math.PI * 2); ctx.fill();
    }
  }

  /** Pressing in the left 37 % drags the shadow point, up to 63 % the mid point, beyond the highlight point. */
  #bindCurveCanvas() {
    const canvas = /** @type {HTMLCanvasElement|null} */ (this.#root.querySelector("#pvCurve"));
    if (!canvas) return;
    let target = null;
    const moveTo = (event) => {
      const rect = canvas.getBoundingClientRect();
      const value = Math.round(Math.min(255, Math.max(0, (1 - (event.clientY - rect.top) / rect.height) * 255)));
      const input = this.#input(target);
      input.value = String(value);
      input.dispatchEvent(new Event("input"));
    };
    canvas.addEventListener("pointerdown", (event) => {
      const rect = canvas.getBoundingClientRect();
      const fx = (event.clientX - rect.left) / rect.width;
      target = fx < 0.37 ? "pvLCurveS" : fx < 0.63 ? "pvLCurveM" : "pvLCurveH";
      canvas.setPointerCapture?.(event.pointerId);
      moveTo(event);
    });
    canvas.addEventListener("pointermove", (event) => target && moveTo(event));
    const stop = () => { target = null; };
    canvas.addEventListener("pointerup", stop);
    canvas.addEventListener("pointercancel", stop);
  }
}

export { CONTROLS, LiveAdjuster };
