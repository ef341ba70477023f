// The studio's pointer tools on the active layer (layer coordinates = document point − offset):
// painting, retouching, shapes, picker, text, move, selections and the crop rectangle.
import { applyFilterChain } from "../doc/adjust.js";
import { NEUTRAL_ADJUSTMENTS } from "../doc/project.js";
import { maskedBlend } from "../ops/common.js";
import { liquifyPush, sponge, spotHeal } from "../ops/local.js";
import { colorSelect, ellipseMask, magicWand, polygonMask, rectMask } from "../ops/masks.js";
import { context2d, copyCanvas, newCanvas, readPixels, writePixels } from "../canvas-kit.js";
import {
  bucketFill, dodgeBurn, gradientDrawn, hexToRgb, rgbToHex, selectionDragTooSmall,
} from "./tools-logic.js";
import { MASKABLE_TOOLS } from "./tools-table.js";

const PAINT_TOOLS = ["brush", "pencil", "airbrush", "eraser"];
const STROKE_TOOLS = [...PAINT_TOOLS, "dodge", "burn", "smudge", "blur", "clone", "liquify", "sponge", "move"];
const SHAPE_TOOLS = ["rect", "circle", "arrow"];

/**
 * @typedef {Object} ToolHost
 * @property {import("../photo-doc.js").PhotoDocument} doc
 * @property {() => string} tool
 * @property {() => {fg: string, bg: string, size: number, opacity: number, hardness: number, tolerance: number,
 *   fill: boolean, gradientMode: string}} options
 * @property {(hex: string) => void} setForeground
 * @property {() => void} redraw
 * @property {() => void} endLive
 * @property {(text: string) => void} toast
 * @property {() => HTMLCanvasElement} composed   the picture without overlays
 * @property {(text: string, x: number, y: number) => void} addTitle
 * @property {() => void} selectionChanged
 * @property {(event: MouseEvent) => {x: number, y: number}} toDoc
 * @property {boolean} filtersWork
 */

class StudioTools {
  /** @type {ToolHost} */
  #host;
  down = false;
  start = { x: 0, y: 0 };
  prev = { x: 0, y: 0 };
  current = { x: 0, y: 0 };
  /** @type {{x:number,y:number}[]} */
  lasso = [];
  /** @type {{x:number,y:number}[]} */
  poly = [];
  /** @type {{x:number,y:number,w:number,h:number}|null} */
  crop = null;
  /** @type {{x:number,y:number}|null} */
  cloneSource = null;
  cloneOffset = { x: 0, y: 0 };
  /** @type {HTMLCanvasElement|null} */
  #cloneFrom = null;
  #moveStart = { x: 0, y: 0 };
  #alt = false;

  /** @param {ToolHost} host */
  constructor(host) {
    this.#host = host;
  }

  /** Choosing a tool drops the drawings in progress. */
  reset() {
    this.down = false;
    this.crop = null;
    this.lasso = [];
    this.poly = [];
  }

  /** The canvas a tool paints on: the mask while it is being edited (for the tools that may), else the pixels. */
  #target(layer, tool) {
    return MASKABLE_TOOLS.includes(tool) && layer.editingMask && layer.mask ? layer.mask : layer.canvas;
  }

  #layerPoint(layer, p) {
    return { x: p.x - layer.x, y: p.y - layer.y };
  }

  /** @param {PointerEvent} event */
  press(event) {
    const host = this.#host;
    const { doc } = host;
    if (!doc.isOpen) return;
    const tool = host.tool();
    const p = host.toDoc(event);
    this.#alt = event.altKey;
    this.start = p;
    this.prev = p;
    this.current = p;
    const layer = doc.active;
    if (tool === "clone" && (event.altKey || event.button === 2)) {
      this.cloneSource = p;
      host.toast("Point source défini !");
      return;
    }
    if (event.button !== 0) return;
    if (tool === "polyLasso") {
      this.poly.push(p);
      host.redraw();
      return;
    }
    if (tool === "picker") return this.#pick(p);
    if (tool === "text") return this.#text(p);
    if (["wand", "selColor"].includes(tool)) return this.#clickSelect(tool, p, event.altKey);
    this.down = true;
    if (tool === "lasso") this.lasso = [p];
    if (tool === "crop") this.crop = { x: p.x, y: p.y, w: 0, h: 0 };
    if (!layer) return;
    if (tool === "clone") {
      if (!this.cloneSource) {
        this.down = false;
        host.toast("Alt+Clic d’abord sur la zone source !");
        return;
      }
      this.cloneOffset = { x: this.cloneSource.x - p.x, y: this.cloneSource.y - p.y };
      this.#cloneFrom = copyCanvas(layer.canvas);
    }
    if (STROKE_TOOLS.includes(tool) || tool === "spotHeal") {
      host.endLive();
      doc.snapshot();
    }
    if (tool === "move") this.#moveStart = { x: layer.x, y: layer.y };
    if (tool === "spotHeal") {
      this.down = false;
      const lp = this.#layerPoint(layer, p);
      const size = host.options().size;
      doc.applyToActive((buf, w, h, sel) => spotHeal(buf, w, h, lp.x, lp.y, size / 2, sel));
      host.redraw();
      return;
    }
    if (tool === "bucket") {
      this.down = false;
      this.#bucket(layer, p);
      return;
    }
    if (STROKE_TOOLS.includes(tool) && tool !== "move") this.#strokeTo(layer, tool, p);
    host.redraw();
  }

  /** @param {PointerEvent} event */
  move(event) {
    if (!this.down) return;
    const host = this.#host;
    const { doc } = host;
    const tool = host.tool();
    const p = host.toDoc(event);
    this.current = p;
    const layer = doc.active;
    if (tool === "lasso") this.lasso.push(p);
    else if (tool === "crop" && this.crop) this.crop = { x: this.start.x, y: this.start.y, w: p.x - this.start.x, h: p.y - this.start.y };
    else if (tool === "move" && layer) {
      layer.x = Math.round(this.#moveStart.x + p.x - this.start.x);
      layer.y = Math.round(this.#moveStart.y + p.y - this.start.y);
    } else if (layer && STROKE_TOOLS.includes(tool)) this.#strokeTo(layer, tool, p);
    this.prev = p;
    host.redraw();
  }

  /** @param {PointerEvent} event */
  release(event) {
    if (!this.down) return;
    this.down = false;
    const host = this.#host;
    const { doc } = host;
    const tool = host.tool();
    const p = event ? host.toDoc(event) : this.current;
    const layer = doc.active;
    if (tool === "selRect" || tool === "selEllipse") {
      if (selectionDragTooSmall(this.start, p)) doc.selection = null;
      else {
        const make = tool === "selRect" ? rectMask : ellipseMask;
        doc.selection = make(doc.width, doc.height, this.start.x, this.start.y, p.x - this.start.x, p.y - this.start.y);
      }
      host.selectionChanged();
    } else if (tool === "lasso") {
      if (this.lasso.length >= 3) {
        doc.selection = polygonMask(doc.width, doc.height, this.lasso);
        host.selectionChanged();
      }
      this.lasso = [];
    } else if (tool === "gradient" && layer) {
      if (gradientDrawn(this.start, p)) this.#gradient(layer, this.start, p);
    } else if (SHAPE_TOOLS.includes(tool) && layer) {
      this.#shape(layer, tool, this.start, p);
    } else if (tool === "crop" && this.crop) {
      this.crop = { x: this.start.x, y: this.start.y, w: p.x - this.start.x, h: p.y - this.start.y };
    }
    this.#cloneFrom = null;
    host.redraw();
  }

  /** A double click closes the polygon of three points or more. */
  doubleClick() {
    const host = this.#host;
    if (host.tool() !== "polyLasso") return;
    const { doc } = host;
    if (this.poly.length >= 3 && doc.isOpen) {
      doc.selection = polygonMask(doc.width, doc.height, this.poly);
      host.selectionChanged();
      host.toast("Sélection polygonale créée !");
    }
    this.poly = [];
    host.redraw();
  }

  /** The crop rectangle normalised to positive sides (document coordinates). */
  cropRect() {
    if (!this.crop) return null;
    const { x, y, w, h } = this.crop;
    return { x: Math.min(x, x + w), y: Math.min(y, y + h), w: Math.abs(w), h: Math.abs(h) };
  }

  // Painting ------------------------------------------------------------------------------------

  #strokeTo(layer, tool, p) {
    const host = this.#host;
    const o = host.options();
    const from = this.#layerPoint(layer, this.prev);
    const to = this.#layerPoint(layer, p);
    const selection = host.doc.selectionForLayer(layer);
    if (PAINT_TOOLS.includes(tool)) return this.#paintSegment(layer, tool, from, to, o, selection);
    if (tool === "dodge" || tool === "burn") {
      const dir = tool === "dodge" ? 1 : -1;
      host.doc.applyToActive((buf, w, h, sel) => dodgeBurn(buf, w, h, to.x, to.y, o.size, o.opacity, dir, sel));
    } else if (tool === "sponge") {
      host.doc.applyToActive((buf, w, h, sel) => sponge(buf, w, h, to.x, to.y, o.size / 2, !this.#alt, sel));
    } else if (tool === "liquify") {
      if (from.x !== to.x || from.y !== to.y) host.doc.applyToActive((buf, w, h) => liquifyPush(buf, w, h, from, to, Math.max(8, o.size)));
    } else if (tool === "smudge") this.#smudge(layer, from, to, o, selection);
    else if (tool === "blur") this.#blurAt(layer, to, o, selection);
    else if (tool === "clone") this.#cloneAt(layer, to, o, selection);
  }

  /** Runs a canvas drawing on a target and then honours the alpha lock and the selection. */
  #guarded(target, keepAlpha, selection, draw) {
    const before = keepAlpha || selection ? new Uint8ClampedArray(readPixels(target)) : null;
    draw(context2d(target));
    if (!before) return;
    let after = new Uint8ClampedArray(readPixels(target));
    if (keepAlpha) for (let i = 3; i < after.length; i += 4) after[i] = before[i];
    if (selection) after = maskedBlend(before, after, selection);
    writePixels(target, after);
  }

  #paintSegment(layer, tool, from, to, o, selection) {
    const target = this.#target(layer, tool);
    const onMask = target === layer.mask;
    const keepAlpha = layer.lockAlpha && tool !== "eraser" && !onMask;
    this.#guarded(target, keepAlpha, selection, (ctx) => {
      ctx.save();
      ctx.lineWidth = o.size;
      ctx.strokeStyle = o.fg;
      ctx.globalAlpha = (o.opacity / 100) * (tool === "airbrush" ? 0.28 : 1);
      ctx.lineCap = tool === "pencil" ? "square" : "round";
      ctx.lineJoin = "round";
      if (tool === "airbrush") {
        ctx.shadowColor = o.fg;
        ctx.shadowBlur = Math.max(4, 0.65 * o.size);
      } else if (tool === "brush" || tool === "eraser") {
        const soft = Math.round(((100 - o.hardness) / 100) * 0.45 * o.size);
        if (soft > 0) {
          ctx.shadowColor = tool === "eraser" ? "#000000" : o.fg;
          ctx.shadowBlur = soft;
        }
      }
      if (tool === "eraser") ctx.globalCompositeOperation = "destination-out";
      ctx.beginPath();
      ctx.moveTo(from.x, from.y);
      ctx.lineTo(to.x, to.y);
      ctx.stroke();
      ctx.restore();
    });
  }

  #smudge(layer, from, to, o, selection) {
    const r = Math.max(6, Math.round(o.size / 2));
    const { width, height } = layer.canvas;
    if (from.x - r < 0 || from.y - r < 0 || from.x + r > width || from.y + r > height) return;
    const patch = newCanvas(2 * r, 2 * r);
    context2d(patch).drawImage(layer.canvas, from.x - r, from.y - r, 2 * r, 2 * r, 0, 0, 2 * r, 2 * r);
    this.#guarded(layer.canvas, false, selection, (ctx) => {
      ctx.save();
      ctx.beginPath();
      ctx.arc(to.x, to.y, r, 0, Math.PI * 2);
      ctx.clip();
      ctx.globalAlpha = (o.opacity / 100) * 0.45;
      ctx.drawImage(patch, to.x - r, to.y - r);
      ctx.restore();
    });
  }

  #blurAt(layer, to, o, selection) {
    const r = Math.max(8, o.size / 2);
    const side = Math.ceil(2 * r);
    const patch = newCanvas(side, side);
    const pctx = context2d(patch);
    const sx = Math.round(to.x - r), sy = Math.round(to.y - r);
    if (this.#host.filtersWork) {
      pctx.filter = "blur(8px)";
      pctx.drawImage(layer.canvas, -sx, -sy);
    } else {
      pctx.drawImage(layer.canvas, -sx, -sy);
      writePixels(patch, applyFilterChain(readPixels(patch), side, side, { ...NEUTRAL_ADJUSTMENTS, blurPx: 8 }));
    }
    this.#guarded(layer.canvas, false, selection, (ctx) => {
      ctx.save();
      ctx.beginPath();
      ctx.arc(to.x, to.y, r, 0, Math.PI * 2);
      ctx.clip();
      ctx.drawImage(patch, sx, sy);
      ctx.restore();
    });
  }

  #cloneAt(layer, to, o, selection) {
    if (!this.#cloneFrom) return;
    const r = Math.max(6, o.size / 2);
    this.#guarded(layer.canvas, false, selection, (ctx) => {
      ctx.save();
      ctx.beginPath();
      ctx.arc(to.x, to.y, r, 0, Math.PI * 2);
      ctx.clip();
      ctx.globalAlpha = o.opacity / 100;
      ctx.drawImage(this.#cloneFrom, -this.cloneOffset.x, -this.cloneOffset.y);
      ctx.restore();
    });
  }

  #bucket(layer, p) {
    const host = this.#host;
    const o = host.options();
    const target = this.#target(layer, "bucket");
    const lp = this.#layerPoint(layer, p);
    const { width, height } = target;
    const out = bucketFill(readPixels(target), width, height, lp.x, lp.y, o.tolerance, hexToRgb(o.fg), o.opacity,
      host.doc.selectionForLayer(layer));
    if (!out) return;
    host.endLive();
    host.doc.snapshot();
    writePixels(target, out);
    host.redraw();
  }

  #gradient(layer, a, b) {
    const host = this.#host;
    const o = host.options();
    host.endLive();
    host.doc.snapshot();
    const target = this.#target(layer, "gradient");
    const from = this.#layerPoint(layer, a), to = this.#layerPoint(layer, b);
    this.#guarded(target, false, host.doc.selectionForLayer(layer), (ctx) => {
      const gradient = o.gradientMode === "radial"
        ? ctx.createRadialGradient(from.x, from.y, 0, from.x, from.y, Math.max(10, Math.hypot(to.x - from.x, to.y - from.y)))
        : ctx.createLinearGradient(from.x, from.y, to.x, to.y);
      gradient.addColorStop(0, o.fg);
      gradient.addColorStop(1, o.bg);
      ctx.save();
      ctx.globalAlpha = o.opacity / 100;
      ctx.fillStyle = gradient;
      ctx.fillRect(0, 0, target.width, target.height);
      ctx.restore();
    });
  }

  /** Draws a rectangle, ellipse or arrow path (shared with the preview). */
  static shapePath(ctx, tool, a, b, size, fill) {
    ctx.lineWidth = Math.max(2, size / 3);
    ctx.lineCap = "round";
    ctx.lineJoin = "round";
    ctx.beginPath();
    if (tool === "rect") {
      ctx.rect(Math.min(a.x, b.x), Math.min(a.y, b.y), Math.abs(b.x - a.x), Math.abs(b.y - a.y));
      if (fill) ctx.fill();
      ctx.stroke();
    } else if (tool === "circle") {
      ctx.ellipse((a.x + b.x) / 2, (a.y + b.y) / 2, Math.max(1, Math.abs(b.x - a.x) / 2), Math.max(1, Math.abs(b.y - a.y) / 2), 0, 0, Math.PI * 2);
      if (fill) ctx.fill();
      ctx.stroke();
    } else {
      ctx.moveTo(a.x, a.y);
      ctx.lineTo(b.x, b.y);
      ctx.stroke();
      const angle = Math.atan2(b.y - a.y, b.x - a.x);
      const head = Math.max(14, 0.9 * size);
      ctx.beginPath();
      ctx.moveTo(b.x, b.y);
      ctx.lineTo(b.x - head * Math.cos(angle - Math.PI / 6), b.y - head * Math.sin(angle - Math.PI / 6));
      ctx.lineTo(b.x - head * Math.cos(angle + Math.PI / 6), b.y - head * Math.sin(angle + Math.PI / 6));
      ctx.closePath();
      ctx.fill();
    }
  }

  #shape(layer, tool, a, b) {
    const host = this.#host;
    const o = host.options();
    host.endLive();
    host.doc.snapshot();
    this.#guarded(layer.canvas, false, host.doc.selectionForLayer(layer), (ctx) => {
      ctx.save();
      ctx.globalAlpha = o.opacity / 100;
      ctx.strokeStyle = o.fg;
      ctx.fillStyle = o.fg;
      StudioTools.shapePath(ctx, tool, this.#layerPoint(layer, a), this.#layerPoint(layer, b), o.size, o.fill);
      ctx.restore();
    });
  }

  // Clicks --------------------------------------------------------------------------------------

  #pick(p) {
    const host = this.#host;
    const canvas = host.composed();
    const x = Math.floor(p.x), y = Math.floor(p.y);
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    const [r, g, b] = context2d(canvas).getImageData(x, y, 1, 1).data;
    const hex = rgbToHex(r, g, b);
    host.setForeground(hex);
    host.toast(`Couleur prélevée : ${hex}`);
  }

  async #text(p) {
    const typed = window.prompt("Texte à ajouter :", "MON TITRE");
    const text = await Promise.resolve(typed);
    if (typeof text === "string" && text.trim()) this.#host.addTitle(text, p.x, p.y);
  }

  /** Wand and colour selection on the active layer; Alt with the wand clears the region instead. */
  #clickSelect(tool, p, alt) {
    const host = this.#host;
    const { doc } = host;
    const layer = doc.active;
    if (!layer) return;
    const lp = this.#layerPoint(layer, p);
    const { width, height } = layer.canvas;
    const pixels = readPixels(layer.canvas);
    const tolerance = host.options().tolerance;
    let mask;
    if (tool === "wand") mask = magicWand(pixels, width, height, lp.x, lp.y, tolerance);
    else {
      const x = Math.floor(lp.x), y = Math.floor(lp.y);
      if (x < 0 || y < 0 || x >= width || y >= height) return;
      const i = (y * width + x) * 4;
      mask = colorSelect(pixels, width, height, pixels[i], pixels[i + 1], pixels[i + 2], tolerance);
    }
    if (tool === "wand" && alt) {
      host.endLive();
      doc.snapshot();
      const out = new Uint8ClampedArray(pixels);
      for (let k = 0; k < mask.data.length; k += 1) if (mask.data[k]) out[k * 4 + 3] = 0;
      writePixels(layer.canvas, out);
      host.toast("Zone détourée !");
      host.redraw();
      return;
    }
    doc.selection = this.#toDocument(mask, layer);
    host.selectionChanged();
    host.toast(tool === "wand" ? "Sélection Baguette créée !" : "Sélection par couleur active !");
  }

  /** A mask in the layer's coordinates moved into the document's. */
  #toDocument(mask, layer) {
    const { doc } = this.#host;
    if (layer.x === 0 && layer.y === 0 && mask.width === doc.width && mask.height === doc.height) return mask;
    const out = { width: doc.width, height: doc.height, data: new Uint8Array(doc.width * doc.height) };
    for (let y = 0; y < mask.height; y += 1) {
      const dy = y + layer.y;
      if (dy < 0 || dy >= doc.height) continue;
      for (let x = 0; x < mask.width; x += 1) {
        const dx = x + layer.x;
        if (dx >= 0 && dx < doc.width) out.data[dy * doc.width + dx] = mask.data[y * mask.width + x];
      }
    }
    return out;
  }

  // Overlays ------------------------------------------------------------------------------------

  /** The screen-only drawings of the tools in progress. @param {CanvasRenderingContext2D} ctx */
  drawOverlays(ctx, scale) {
    const host = this.#host;
    const tool = host.tool();
    const o = host.options();
    const line = Math.max(1, 1.5 / scale);
    ctx.save();
    if (this.down && SHAPE_TOOLS.includes(tool)) {
      ctx.globalAlpha = o.opacity / 100;
      ctx.strokeStyle = o.fg;
      ctx.fillStyle = o.fg;
      StudioTools.shapePath(ctx, tool, this.start, this.current, o.size, o.fill);
      ctx.globalAlpha = 1;
    }
    if (this.down && tool === "gradient") {
      ctx.strokeStyle = "#ffffff";
      ctx.lineWidth = line;
      ctx.setLineDash([6 / scale, 4 / scale]);
      ctx.beginPath();
      ctx.moveTo(this.start.x, this.start.y);
      ctx.lineTo(this.current.x, this.current.y);
      ctx.stroke();
    }
    if (this.down && (tool === "selRect" || tool === "selEllipse")) {
      ctx.strokeStyle = "#ffffff";
      ctx.lineWidth = line;
      ctx.setLineDash([6 / scale, 4 / scale]);
      ctx.beginPath();
      const a = this.start, b = this.current;
      if (tool === "selRect") ctx.rect(Math.min(a.x, b.x), Math.min(a.y, b.y), Math.abs(b.x - a.x), Math.abs(b.y - a.y));
      else ctx.ellipse((a.x + b.x) / 2, (a.y + b.y) / 2, Math.abs(b.x - a.x) / 2, Math.abs(b.y - a.y) / 2, 0, 0, Math.PI * 2);
      ctx.stroke();
    }
    const path = tool === "lasso" ? this.lasso : tool === "polyLasso" ? this.poly : [];
    if (path.length > 0) {
      ctx.strokeStyle = "#ffffff";
      ctx.fillStyle = "#ffffff";
      ctx.lineWidth = line;
      ctx.setLineDash([]);
      ctx.beginPath();
      path.forEach((pt, i) => (i ? ctx.lineTo(pt.x, pt.y) : ctx.moveTo(pt.x, pt.y)));
      ctx.stroke();
      if (tool === "polyLasso") for (const pt of path) ctx.fillRect(pt.x - 3 / scale, pt.y - 3 / scale, 6 / scale, 6 / scale);
    }
    if (tool === "clone" && this.cloneSource) {
      ctx.strokeStyle = "#38bdf8";
      ctx.lineWidth = line;
      ctx.setLineDash([]);
      ctx.beginPath();
      ctx.arc(this.cloneSource.x, this.cloneSource.y, Math.max(6, o.size / 2), 0, Math.PI * 2);
      ctx.stroke();
    }
    const crop = tool === "crop" ? this.cropRect() : null;
    if (crop && crop.w > 0 && crop.h > 0) {
      const { width, height } = host.doc;
      ctx.fillStyle = "rgba(0,0,0,0.45)";
      ctx.beginPath();
      ctx.rect(0, 0, width, height);
      ctx.rect(crop.x, crop.y, crop.w, crop.h);
      ctx.fill("evenodd");
      ctx.strokeStyle = "#ffffff";
      ctx.lineWidth = line;
      ctx.setLineDash([]);
      ctx.strokeRect(crop.x, crop.y, crop.w, crop.h);
    }
    ctx.restore();
  }
}

export { StudioTools };
