// The document of the photo view: size, name, layers, the reference image, the global adjustments,
// the selection and the undo history, with the layer and geometry operations.
import { SnapshotHistory } from "./doc/history.js";
import { DEFAULT_STYLES, layerCounterAfterLoad, NEUTRAL_ADJUSTMENTS, serializeProject } from "./doc/project.js";
import { canvasFromDataUrl, context2d, copyCanvas, newCanvas, readPixels, writePixels } from "./canvas-kit.js";
import { composeInto, renderLayer } from "./compose.js";

/**
 * @typedef {Object} Layer
 * @property {string} id
 * @property {string} name
 * @property {HTMLCanvasElement} canvas
 * @property {HTMLCanvasElement|null} mask   grey levels; only red is read
 * @property {boolean} maskEnabled
 * @property {boolean} editingMask
 * @property {boolean} lockAlpha
 * @property {boolean} locked
 * @property {typeof DEFAULT_STYLES} styles
 * @property {number} x
 * @property {number} y
 * @property {boolean} visible
 * @property {number} opacity
 * @property {string} blend
 */

/** @returns {Layer} */
function makeLayer(id, name, canvas) {
  return {
    id, name, canvas, mask: null, maskEnabled: true, editingMask: false, lockAlpha: false, locked: false,
    styles: { ...DEFAULT_STYLES }, x: 0, y: 0, visible: true, opacity: 100, blend: "source-over",
  };
}

function filled(width, height, colour) {
  const canvas = newCanvas(width, height);
  const ctx = context2d(canvas);
  ctx.fillStyle = colour;
  ctx.fillRect(0, 0, width, height);
  return canvas;
}

class PhotoDocument {
  width = 0;
  height = 0;
  name = "montage.png";
  /** @type {string|null} */
  sourcePath = null;
  /** @type {Layer[]} */
  layers = [];
  activeId = "";
  counter = 0;
  /** @type {HTMLCanvasElement|null} */
  reference = null;
  adjustments = { ...NEUTRAL_ADJUSTMENTS };
  /** @type {{width:number,height:number,data:Uint8Array}|null} */
  selection = null;
  history = new SnapshotHistory();
  /** Counts the document's changes, so that a late undo result never overwrites a newer state. */
  version = 0;
  #travelling = false;
  /** Called after every snapshot (the autosave timer listens). */
  onSnapshot = () => {};

  get isOpen() {
    return this.width > 0 && this.layers.length > 0;
  }

  /** @returns {Layer|null} */
  get active() {
    return this.layers.find((l) => l.id === this.activeId) ?? null;
  }

  nextId() {
    this.counter += 1;
    return `l_${this.counter}`;
  }

  resetAdjustments() {
    this.adjustments = { ...NEUTRAL_ADJUSTMENTS };
  }

  /** One photo as the only layer "Photo d’origine". @param {CanvasImageSource & {width:number,height:number}} image */
  openImage(image, width, height, name, path) {
    this.version += 1;
    const canvas = newCanvas(width, height);
    context2d(canvas).drawImage(image, 0, 0);
    this.width = canvas.width;
    this.height = canvas.height;
    this.name = name;
    this.sourcePath = path;
    this.layers = [makeLayer("l_bg", "Photo d’origine", canvas)];
    this.activeId = "l_bg";
    this.counter = 1;
    this.reference = copyCanvas(canvas);
    this.selection = null;
    this.resetAdjustments();
    this.history.clear();
  }

  /** Back to the empty state: no document. */
  close() {
    this.version += 1;
    this.width = 0;
    this.height = 0;
    this.name = "montage.png";
    this.sourcePath = null;
    this.layers = [];
    this.activeId = "";
    this.reference = null;
    this.selection = null;
    this.resetAdjustments();
    this.history.clear();
  }

  /** A developed picture handed over by the library: one layer "Développement Photo". */
  openDeveloped(canvas, name, path) {
    this.openImage(canvas, canvas.width, canvas.height, name, path);
    this.layers[0].name = "Développement Photo";
  }

  newMontage(width = 1280, height = 720, background = "#ffffff") {
    this.version += 1;
    this.width = width;
    this.height = height;
    this.name = "montage.png";
    this.sourcePath = null;
    const bg = makeLayer("l_bg", "Arrière-plan", filled(width, height, background));
    const top = makeLayer("l_2", "Calque 1", newCanvas(width, height));
    this.layers = [bg, top];
    this.activeId = "l_2";
    this.counter = 2;
    this.reference = copyCanvas(bg.canvas);
    this.selection = null;
    this.resetAdjustments();
    this.history.clear();
  }

  /** Loads a parsed project (see doc/project.js). */
  async loadProject(project) {
    this.version += 1;
    const layers = [];
    for (const item of project.layers) {
      const layer = makeLayer(item.id, item.name, await canvasFromDataUrl(item.dataUrl, project.width, project.height));
      if (item.maskDataUrl) layer.mask = await canvasFromDataUrl(item.maskDataUrl, project.width, project.height);
      Object.assign(layer, {
        maskEnabled: item.maskEnabled, lockAlpha: item.lockAlpha, locked: item.locked, styles: { ...item.styles },
        x: item.x, y: item.y, visible: item.visible, opacity: item.opacity, blend: item.blend,
      });
      layers.push(layer);
    }
    this.width = project.width;
    this.height = project.height;
    this.name = project.name;
    this.sourcePath = null;
    this.layers = layers;
    this.activeId = layers.some((l) => l.id === project.activeLayerId) ? project.activeLayerId : (layers[0]?.id ?? "");
    this.counter = layerCounterAfterLoad(layers);
    this.reference = layers[0] ? copyCanvas(layers[0].canvas) : null;
    this.adjustments = { ...project.globalAdjustments };
    this.selection = null;
    this.history.clear();
  }

  /** The project file text of the document. */
  projectText() {
    return serializeProject({
      name: this.name, width: this.width, height: this.height, activeLayerId: this.activeId,
      globalAdjustments: this.adjustments,
      layers: this.layers.map((l) => ({
        id: l.id, name: l.name, x: l.x, y: l.y, visible: l.visible, opacity: l.opacity, blend: l.blend, locked: l.locked,
        lockAlpha: l.lockAlpha, dataUrl: l.canvas.toDataURL("image/png"),
        maskDataUrl: l.mask ? l.mask.toDataURL("image/png") : undefined, maskEnabled: l.maskEnabled, styles: l.styles,
      })),
    });
  }

  captureState() {
    return {
      docW: this.width, docH: this.height, activeLayerId: this.activeId,
      layers: this.layers.map((l) => ({
        id: l.id, name: l.name, dataUrl: l.canvas.toDataURL("image/png"),
        maskDataUrl: l.mask ? l.mask.toDataURL("image/png") : undefined,
        maskEnabled: l.maskEnabled, editingMask: l.editingMask, lockAlpha: l.lockAlpha, locked: l.locked,
        styles: { ...l.styles }, x: l.x, y: l.y, visible: l.visible, opacity: l.opacity, blend: l.blend,
        width: l.canvas.width, height: l.canvas.height,
      })),
    };
  }

  /** Decodes a snapshot's layers; applies them only if the document did not change meanwhile. */
  async restoreState(state, version = this.version) {
    const layers = [];
    for (const s of state.layers) {
      const layer = makeLayer(s.id, s.name, await canvasFromDataUrl(s.dataUrl, s.width, s.height));
      if (s.maskDataUrl) layer.mask = await canvasFromDataUrl(s.maskDataUrl, s.width, s.height);
      Object.assign(layer, {
        maskEnabled: s.maskEnabled, editingMask: s.editingMask, lockAlpha: s.lockAlpha, locked: s.locked,
        styles: { ...s.styles }, x: s.x, y: s.y, visible: s.visible, opacity: s.opacity, blend: s.blend,
      });
      layers.push(layer);
    }
    if (version !== this.version) return false;
    this.width = state.docW;
    this.height = state.docH;
    this.layers = layers;
    this.activeId = state.activeLayerId;
    if (this.selection && (this.selection.width !== this.width || this.selection.height !== this.height)) this.selection = null;
    return true;
  }

  /** Records the state before a change. */
  snapshot() {
    if (!this.isOpen) return;
    this.version += 1;
    this.history.push(this.captureState());
    this.onSnapshot();
  }

  /**
   * Undo and redo decode PNG snapshots, which takes a while: a second request meanwhile is
   * ignored, and a change made meanwhile (an edit, another document) wins over the late result,
   * whose move between the stacks is then taken back.
   */
  async #travel(from, to) {
    if (this.#travelling || from.length === 0) return false;
    this.#travelling = true;
    try {
      const target = from.pop();
      const current = this.captureState();
      to.push(current);
      const version = this.version;
      if (await this.restoreState(target, version)) return true;
      to.pop();
      if (this.version === version) from.push(target);
      return false;
    } finally {
      this.#travelling = false;
    }
  }

  undo() {
    return this.#travel(this.history.undoStack, this.history.redoStack);
  }

  redo() {
    return this.#travel(this.history.redoStack, this.history.undoStack);
  }

  /** A new empty document-sized layer on top, made active. */
  addLayer(name) {
    const id = this.nextId();
    const layer = makeLayer(id, name ?? `Calque ${this.counter}`, newCanvas(this.width, this.height));
    this.layers.push(layer);
    this.activeId = id;
    return layer;
  }

  /** A layer from a finished canvas, on top (or at the bottom), made active. */
  addCanvasLayer(name, canvas, atBottom = false) {
    const layer = makeLayer(this.nextId(), name, canvas);
    if (atBottom) this.layers.unshift(layer);
    else this.layers.push(layer);
    this.activeId = layer.id;
    return layer;
  }

  duplicateActive() {
    const source = this.active;
    if (!source) return null;
    const copy = makeLayer(this.nextId(), `${source.name} (copie)`, copyCanvas(source.canvas));
    Object.assign(copy, {
      mask: source.mask ? copyCanvas(source.mask) : null, maskEnabled: source.maskEnabled, lockAlpha: source.lockAlpha,
      locked: source.locked, styles: { ...source.styles }, x: source.x + 16, y: source.y + 16,
      visible: source.visible, opacity: source.opacity, blend: source.blend,
    });
    this.layers.splice(this.layers.indexOf(source) + 1, 0, copy);
    this.activeId = copy.id;
    return copy;
  }

  /** Draws the active layer onto the one below (as composed, at its opacity and mode); false at the bottom. */
  mergeDown() {
    const top = this.active;
    const index = top ? this.layers.indexOf(top) : -1;
    if (index <= 0) return false;
    const below = this.layers[index - 1];
    const rendered = renderLayer(top, this.width, this.height);
    const ctx = context2d(below.canvas);
    ctx.save();
    ctx.globalAlpha = top.opacity / 100;
    ctx.globalCompositeOperation = top.blend;
    ctx.drawImage(rendered, -below.x, -below.y);
    ctx.restore();
    this.layers.splice(index, 1);
    this.activeId = below.id;
    return true;
  }

  removeLayer(id) {
    if (this.layers.length <= 1) return;
    const index = this.layers.findIndex((l) => l.id === id);
    if (index < 0) return;
    this.layers.splice(index, 1);
    if (this.activeId === id) this.activeId = this.layers[Math.min(index, this.layers.length - 1)].id;
  }

  moveLayer(id, step) {
    const index = this.layers.findIndex((l) => l.id === id);
    const to = index + step;
    if (index < 0 || to < 0 || to >= this.layers.length) return;
    const [layer] = this.layers.splice(index, 1);
    this.layers.splice(to, 0, layer);
  }

  /** A white mask, or one whose grey level is the selection value (layer coordinates). */
  addMask() {
    const layer = this.active;
    if (!layer) return null;
    const mask = newCanvas(layer.canvas.width, layer.canvas.height);
    const buf = new Uint8ClampedArray(mask.width * mask.height * 4);
    for (let y = 0; y < mask.height; y += 1) {
      for (let x = 0; x < mask.width; x += 1) {
        let v = 255;
        if (this.selection) {
          const dx = x + layer.x, dy = y + layer.y;
          const inside = dx >= 0 && dy >= 0 && dx < this.width && dy < this.height;
          v = inside ? this.selection.data[dy * this.width + dx] : 0;
        }
        const i = (y * mask.width + x) * 4;
        buf[i] = buf[i + 1] = buf[i + 2] = v;
        buf[i + 3] = 255;
      }
    }
    writePixels(mask, buf);
    layer.mask = mask;
    layer.maskEnabled = true;
    layer.editingMask = true;
    return mask;
  }

  /** Renders the layer with its mask and styles into its own pixels, at offset 0, styles off. */
  applyMask() {
    const layer = this.active;
    if (!layer) return;
    layer.canvas = renderLayer(layer, this.width, this.height);
    layer.x = 0;
    layer.y = 0;
    layer.styles = { ...layer.styles, glowEnabled: false, shadowEnabled: false, strokeEnabled: false };
    layer.mask = null;
    layer.editingMask = false;
  }

  /** Replaces every layer by "Image aplatie" through the composition; false with fewer than two. */
  flatten(filtersWork) {
    if (this.layers.length < 2) return false;
    const canvas = newCanvas(this.width, this.height);
    composeInto(this, canvas, { filtersWork });
    this.layers = [makeLayer("l_flat", "Image aplatie", canvas)];
    this.activeId = "l_flat";
    this.resetAdjustments();
    return true;
  }

  /** Cuts every layer to the rectangle (document coordinates). */
  crop(rect) {
    const w = Math.round(rect.w), h = Math.round(rect.h);
    for (const layer of this.layers) {
      layer.canvas = this.#redraw(layer.canvas, w, h, (ctx, c) => ctx.drawImage(c, layer.x - rect.x, layer.y - rect.y));
      if (layer.mask) layer.mask = this.#redraw(layer.mask, w, h, (ctx, c) => ctx.drawImage(c, layer.x - rect.x, layer.y - rect.y));
      layer.x = 0;
      layer.y = 0;
    }
    this.width = w;
    this.height = h;
    this.selection = null;
  }

  /** Rotates the document by +90 (clockwise) or −90 degrees. */
  rotate(direction) {
    const w = this.height, h = this.width;
    for (const layer of this.layers) {
      const place = (ctx, c) => {
        ctx.translate(w / 2, h / 2);
        ctx.rotate((direction * Math.PI) / 2);
        ctx.drawImage(c, layer.x - this.width / 2, layer.y - this.height / 2);
      };
      layer.canvas = this.#redraw(layer.canvas, w, h, place);
      if (layer.mask) layer.mask = this.#redraw(layer.mask, w, h, place);
      layer.x = 0;
      layer.y = 0;
    }
    this.width = w;
    this.height = h;
    this.selection = null;
  }

  /** Mirrors the document horizontally ("h") or vertically ("v"). */
  flip(axis) {
    const w = this.width, h = this.height;
    for (const layer of this.layers) {
      const place = (ctx, c) => {
        if (axis === "h") ctx.setTransform(-1, 0, 0, 1, w, 0);
        else ctx.setTransform(1, 0, 0, -1, 0, h);
        ctx.drawImage(c, layer.x, layer.y);
      };
      layer.canvas = this.#redraw(layer.canvas, w, h, place);
      if (layer.mask) layer.mask = this.#redraw(layer.mask, w, h, place);
      layer.x = 0;
      layer.y = 0;
    }
    this.selection = null;
  }

  #redraw(source, width, height, place) {
    const canvas = newCanvas(width, height);
    const ctx = context2d(canvas);
    place(ctx, source);
    return canvas;
  }

  /** The selection in the coordinates of a layer's own buffer (null without a selection). */
  selectionForLayer(layer) {
    const sel = this.selection;
    if (!sel) return null;
    const w = layer.canvas.width, h = layer.canvas.height;
    if (layer.x === 0 && layer.y === 0 && w === sel.width && h === sel.height) return sel;
    const data = new Uint8Array(w * h);
    for (let y = 0; y < h; y += 1) {
      const dy = y + layer.y;
      if (dy < 0 || dy >= sel.height) continue;
      for (let x = 0; x < w; x += 1) {
        const dx = x + layer.x;
        if (dx >= 0 && dx < sel.width) data[y * w + x] = sel.data[dy * sel.width + dx];
      }
    }
    return { width: w, height: h, data };
  }

  /** Runs a buffer operation on the active layer's pixels and writes the result back. */
  applyToActive(operation) {
    const layer = this.active;
    if (!layer) return false;
    const { width, height } = layer.canvas;
    writePixels(layer.canvas, operation(readPixels(layer.canvas), width, height, this.selectionForLayer(layer), layer));
    return true;
  }
}

export { makeLayer, PhotoDocument };
