// The photo view: quick viewer and layer studio over one document, with the library's three modes
// handed to the library host when one is registered. Editing happens on canvas buffers in the page;
// the back end only reads and writes whole files, lists siblings, trashes and keeps the autosave.
import "./photos.css";
import { base64ToText, hasBridge, sizeLabel } from "../../services/index.js";
import { el } from "../../services/dom.js";
import { fileNameOf } from "../../services/paths.js";
import { applyPreset } from "./doc/adjust.js";
import { looksLikeProject, parseProject } from "./doc/project.js";
import {
  defaultSaveName, formatForName, mimeForImageName, outputSide, resolveSavePath, saveFilters, sizeEstimate,
} from "./doc/save.js";
import { PHOTO_DOC } from "./doc-api.js";
import { canvasBlob, canvasEncodesWebp, canvasFiltersWork, context2d, loadImage, newCanvas, readPixels } from "./canvas-kit.js";
import { composeInto } from "./compose.js";
import { encodeCanvas, scaledCanvas, writePicture } from "./export.js";
import { MODES, buildLayout } from "./layout.js";
import { libraryHostFactory } from "./library-host.js";
import "./library/index.js";
import { PHOTO_OPS } from "./ops/index.js";
import { growMask, featherMask, invertMask, maskBounds, rectMask } from "./ops/masks.js";
import { histogram } from "./ops/tone.js";
import { PhotoDocument } from "./photo-doc.js";
import { gradientCanvas, stickerCanvas, titleCanvas } from "./studio/create.js";
import { STUDIO_FILTERS } from "./studio/filters-table.js";
import { LiveAdjuster } from "./studio/live.js";
import { deleteSelection, hexToRgb } from "./studio/tools-logic.js";
import { toolForKey, TOOLS } from "./studio/tools-table.js";
import { StudioTools } from "./studio/tools.js";

/** @type {any} */ (window).__PHOTO_OPS__ = PHOTO_OPS;
/** @type {any} */ (window).__PHOTO_DOC__ = PHOTO_DOC;

const AUTOSAVE_KEY = "autosave_photo_v1";
const AUTOSAVE_DELAY_MS = 3500;
const LIBRARY_MODES = ["library", "develop", "batch"];
const OPEN_FILTER = [{ name: "Photos & Projets Velmarix", extensions: ["png", "jpg", "jpeg", "webp", "gif", "bmp", "svg", "ico", "avif", "velmarix-img"] }];
const IMPORT_FILTER = [{ name: "Images", extensions: ["png", "jpg", "jpeg", "webp", "gif", "bmp", "svg"] }];
const HISTOGRAM_INTERVAL_MS = 200;

class PhotoView {
  doc = new PhotoDocument();
  mode = "library";
  tool = "brush";
  fit = true;
  zoom = 1;
  grid = false;
  compare = false;
  /** @type {{dir: string, files: {path: string, name: string}[], index: number}} */
  siblings = { dir: "", files: [], index: -1 };
  filtersWork = true;
  webpWorks = false;
  /** @type {any} */
  host = null;
  #ctx;
  /** @type {HTMLElement} */
  root;
  #autosaveTimer = 0;
  #histogramAt = 0;
  #histogramTimer = 0;
  #layerEditSnapshot = false;
  /** How many documents were opened (read by the end-to-end tests). */
  opened = 0;

  constructor(section, ctx) {
    this.#ctx = ctx;
    this.root = buildLayout(section);
    this.filtersWork = canvasFiltersWork();
    this.webpWorks = canvasEncodesWebp();
    this.root.dataset.canvasFilters = this.filtersWork ? "on" : "off";
    this.root.dataset.canvasWebp = this.webpWorks ? "on" : "off";
    this.canvas = /** @type {HTMLCanvasElement} */ (this.$("pvCanvas"));
    /** The composed picture at the document's size, without overlays; the screen shows it scaled. */
    this.picture = newCanvas(1, 1);
    this.doc.onSnapshot = () => this.#scheduleAutosave();
    this.tools = new StudioTools(this.#toolHost());
    this.live = new LiveAdjuster(this.root, { doc: this.doc, redraw: () => this.redraw(), toast: (t) => this.toast(t) });
    this.#createLibraryHost();
    this.#bindSwitcher();
    this.#bindToolbar();
    this.#bindOptions();
    this.#bindStage();
    this.#bindViewerPanel();
    this.#bindStudioPanel();
    this.#bindKeyboard();
    this.chooseTool("brush");
    this.showStudioTab("studio");
    this.setMode(this.host ? "library" : "viewer");
    this.#offerRecovery();
    this.redraw();
  }

  $(id) {
    return /** @type {any} */ (this.root.querySelector(`#${id}`));
  }

  toast(text) {
    this.#ctx.showToast(text);
  }

  get backend() {
    return this.#ctx.backend;
  }

  // Library host -------------------------------------------------------------------------------

  #createLibraryHost() {
    const make = libraryHostFactory();
    if (!make) {
      for (const mode of LIBRARY_MODES) this.root.querySelector(`.pv-mode[data-mode="${mode}"]`).disabled = true;
      return;
    }
    this.host = make(this.$("lrHost"), {
      onSendToStudio: (canvas, name, path) => this.receiveDeveloped(canvas, name, path),
      onSendToViewer: (path, name, dataUrl) => this.receiveForViewer(path, name, dataUrl),
      onTitleChange: (text) => { this.$("pvStatus").textContent = String(text ?? ""); },
      showToast: (text) => this.toast(text),
      downloadBlob: (blob, name) => this.#ctx.downloadBlob(blob, name),
      setMode: (mode) => this.setMode(mode),
      backend: this.backend,
      openInToolbox: (tab) => this.#ctx.openInToolbox(tab),
    });
  }

  /** A developed image from the library becomes a one-layer document in the studio. */
  receiveDeveloped(canvas, name, path) {
    this.live.end();
    this.doc.openDeveloped(canvas, String(name ?? "photo.png"), path ?? null);
    this.fit = true;
    this.#afterOpen();
    this.setMode("studio");
  }

  /** A picture for the viewer: from its data URL when given, else read from its path. */
  async receiveForViewer(path, name, dataUrl) {
    if (typeof dataUrl === "string" && dataUrl.startsWith("data:image/")) {
      const base64 = dataUrl.slice(dataUrl.indexOf(",") + 1);
      try {
        await this.#openImageFrom(dataUrl, String(name ?? "photo.png"), path ?? null, Math.round(base64.length * 0.75));
      } catch (error) {
        this.toast(error instanceof Error ? error.message : String(error));
      }
    } else if (path) await this.openPath(path, { fromPath: false });
    this.setMode("viewer");
  }

  // Modes --------------------------------------------------------------------------------------

  setMode(mode) {
    const library = LIBRARY_MODES.includes(mode);
    if (library && !this.host) return;
    if (!library && !this.doc.isOpen && this.host && mode !== this.mode) {
      const handed = mode === "studio" ? this.host.sendFocusedToStudio?.() : this.host.sendFocusedToViewer?.();
      if (handed) return;
    }
    this.mode = mode;
    this.root.dataset.mode = mode;
    for (const tab of this.root.querySelectorAll(".pv-mode")) tab.classList.toggle("is-active", tab.dataset.mode === mode);
    this.$("lrHost").hidden = !library;
    this.$("pvEditor").hidden = library;
    for (const node of this.root.querySelectorAll("[data-only]")) node.hidden = node.dataset.only !== mode;
    if (library) {
      this.host?.setTab?.(mode);
      return;
    }
    // The status title names the mode shown; the library's modes write their own above.
    this.$("pvStatus").textContent = MODES.find(([key]) => key === mode)?.[1] ?? "";
    if (mode === "viewer") {
      this.doc.selection = null;
      this.tools.crop = null;
      this.#selectionUi();
    }
    this.#histogramAt = 0;
    this.live.drawCurve();
    this.redraw();
  }

  // Opening ------------------------------------------------------------------------------------

  /**
   * Opens a file handed over by the shell or read by path. Project files load into the studio;
   * pictures become the one-layer document.
   * @param {{path: string, name: string, size: number, base64: string}} file
   */
  async openFile(file, { fromPath = true } = {}) {
    const name = String(file?.name ?? "");
    if (name.toLowerCase().endsWith(".velmarix-img")) {
      const project = parseProject(base64ToText(String(file.base64 ?? "")));
      await this.loadProject(project);
      this.toast(`Projet « ${name} » chargé !`);
      return;
    }
    if (!file?.base64) throw new Error("Image illisible.");
    const url = `data:${mimeForImageName(name)};base64,${file.base64}`;
    await this.#openImageFrom(url, name, file.path || null, Number(file.size) || 0);
    if (fromPath && file.path) {
      this.host?.openExternalPath?.(file.path);
      if (LIBRARY_MODES.includes(this.mode)) this.setMode(this.host ? "develop" : "viewer");
      await this.#loadSiblings(file.path);
    }
  }

  async #openImageFrom(url, name, path, size) {
    const image = await loadImage(url);
    this.live.end();
    this.doc.openImage(image, image.naturalWidth, image.naturalHeight, name, path);
    this.fit = true;
    this.#setFormat(formatForName(name));
    this.$("pvExpW").value = "";
    this.$("pvExpH").value = "";
    this.#afterOpen();
    this.#showMeta(name, size);
    this.opened += 1;
    if (LIBRARY_MODES.includes(this.mode) && !this.host) this.setMode("viewer");
  }

  async loadProject(project) {
    this.live.end();
    await this.doc.loadProject(project);
    this.fit = true;
    this.siblings = { dir: "", files: [], index: -1 };
    this.#afterOpen();
    this.opened += 1;
    this.setMode("studio");
  }

  /** Opens by path: filmstrip, arrows and the open dialog. */
  async openPath(path, { fromPath = true } = {}) {
    try {
      const file = await this.backend.readFileDirect(path);
      await this.openFile(file, { fromPath });
    } catch (error) {
      this.toast(`Erreur photo : ${error instanceof Error ? error.message : String(error)}`);
    }
  }

  async pickAndOpen() {
    const paths = (await this.backend.pickFile(OPEN_FILTER)) ?? [];
    if (paths.length > 0) await this.openPath(paths[0]);
  }

  #afterOpen() {
    this.tools.reset();
    this.#syncGlobalControls();
    this.#renderLayers();
    this.#selectionUi();
    this.$("pvDocTitle").textContent = this.doc.name;
    this.#updateEstimate();
    this.redraw();
  }

  #showMeta(name, size) {
    const box = this.$("pvMeta");
    box.replaceChildren(el("div", { class: "pv-meta-name" }, name), el("div", {}, `${this.doc.width} × ${this.doc.height} px`),
      el("div", {}, sizeLabel(size)));
  }

  async #loadSiblings(path) {
    try {
      const reply = await this.backend.listSiblingImages(path);
      const files = Array.isArray(reply?.files) ? reply.files.filter((f) => f && typeof f.path === "string") : [];
      this.siblings = { dir: String(reply?.dir ?? ""), files, index: Number.isInteger(reply?.index) ? reply.index : files.findIndex((f) => f.path === path) };
    } catch {
      this.siblings = { dir: "", files: [], index: -1 };
    }
    this.#renderFilmstrip();
  }

  #renderFilmstrip() {
    const film = this.$("pvFilm");
    const { files, index } = this.siblings;
    const many = files.length > 1;
    film.hidden = !many;
    this.$("pvArrowPrev").hidden = !many;
    this.$("pvArrowNext").hidden = !many;
    film.replaceChildren(...(many ? files.map((file, i) => {
      const item = el("button", { type: "button", class: `pv-film-item${i === index ? " is-current" : ""}`, title: file.name }, String(file.name));
      item.addEventListener("click", () => this.#openSibling(i));
      return item;
    }) : []));
  }

  async #openSibling(i) {
    const { files } = this.siblings;
    if (files.length === 0) return;
    const index = ((i % files.length) + files.length) % files.length;
    this.siblings.index = index;
    this.#renderFilmstrip();
    await this.openPath(files[index].path, { fromPath: false });
  }

  step(delta) {
    if (this.siblings.files.length > 1) this.#openSibling(this.siblings.index + delta);
  }

  async trashCurrent() {
    const path = this.doc.sourcePath;
    if (!path) return;
    const name = fileNameOf(path);
    const accepted = await Promise.resolve(window.confirm(`Mettre « ${name} » à la corbeille ?`));
    if (!accepted) return;
    try {
      await this.backend.trashItem(path);
    } catch (error) {
      this.toast(String(error instanceof Error ? error.message : error));
      return;
    }
    this.toast("Photo envoyée à la corbeille.");
    const files = this.siblings.files.filter((f) => f.path !== path);
    const position = Math.max(0, this.siblings.index);
    this.siblings = { ...this.siblings, files, index: Math.min(position, files.length - 1) };
    if (files.length === 0) {
      this.live.end();
      this.tools.reset();
      this.doc.close();
      this.#renderFilmstrip();
      this.$("pvMeta").replaceChildren();
      this.$("pvDocTitle").textContent = "";
      this.#renderLayers();
      this.redraw();
      return;
    }
    this.#renderFilmstrip();
    await this.openPath(files[this.siblings.index].path, { fromPath: false });
  }

  // Autosave -----------------------------------------------------------------------------------

  #scheduleAutosave() {
    clearTimeout(this.#autosaveTimer);
    this.#autosaveTimer = window.setTimeout(() => {
      if (!this.doc.isOpen) return;
      Promise.resolve().then(() => this.backend.storeSet(AUTOSAVE_KEY, this.doc.projectText())).catch(() => {});
    }, AUTOSAVE_DELAY_MS);
  }

  async #offerRecovery() {
    try {
      const text = await this.backend.storeGet(AUTOSAVE_KEY, "");
      this.$("pvRecover").hidden = !looksLikeProject(text);
    } catch {
      this.$("pvRecover").hidden = true;
    }
  }

  async recoverSession() {
    try {
      const text = await this.backend.storeGet(AUTOSAVE_KEY, "");
      await this.loadProject(parseProject(String(text ?? "")));
      this.toast("Session récupérée !");
    } catch (error) {
      this.toast(error instanceof Error ? error.message : String(error));
    }
  }

  // Drawing ------------------------------------------------------------------------------------

  /** The picture without overlays. */
  composed() {
    const canvas = newCanvas(this.doc.width, this.doc.height);
    composeInto(this.doc, canvas, { filtersWork: this.filtersWork });
    return canvas;
  }

  #displayScale() {
    if (!this.doc.isOpen) return 1;
    if (!this.fit) return this.zoom;
    const stage = this.$("pvStage");
    const w = Math.max(50, stage.clientWidth - 24), h = Math.max(50, stage.clientHeight - 24);
    return Math.min(4, w / this.doc.width, h / this.doc.height);
  }

  redraw() {
    const open = this.doc.isOpen;
    this.$("pvEmpty").hidden = open;
    this.canvas.hidden = !open;
    this.$("pvUndo").disabled = this.doc.history.undoStack.length === 0;
    this.$("pvRedo").disabled = this.doc.history.redoStack.length === 0;
    if (!open) return;
    composeInto(this.doc, this.picture, { compare: this.compare, filtersWork: this.filtersWork });
    const scale = this.#displayScale();
    // The screen canvas holds no more pixels than it shows: a smaller canvas is much cheaper for
    // the page to paint than a full photograph scaled down by the style sheet.
    const shown = Math.min(1, scale);
    const width = Math.max(1, Math.round(this.doc.width * shown));
    const height = Math.max(1, Math.round(this.doc.height * shown));
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    const ctx = context2d(this.canvas);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, width, height);
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(this.picture, 0, 0, width, height);
    ctx.setTransform(width / this.doc.width, 0, 0, height / this.doc.height, 0, 0);
    this.canvas.style.width = `${Math.round(this.doc.width * scale)}px`;
    this.canvas.style.height = `${Math.round(this.doc.height * scale)}px`;
    this.$("pvZoomLabel").textContent = this.fit ? "Auto" : `${Math.round(this.zoom * 100)}%`;
    this.$("pvNavZoom").value = String(Math.round(scale * 100));
    if (this.mode === "studio") this.#scheduleHistogram();
    this.#drawOverlays(scale);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    this.#drawNavigator();
  }

  #drawOverlays(scale) {
    if (this.mode !== "studio" || this.compare) return;
    const ctx = context2d(this.canvas);
    const { width, height } = this.doc;
    const line = Math.max(1, 1.5 / scale);
    if (this.grid) {
      ctx.save();
      ctx.strokeStyle = "rgba(255,255,255,0.7)";
      ctx.lineWidth = line;
      for (let k = 1; k < 3; k += 1) {
        ctx.beginPath(); ctx.moveTo((k * width) / 3, 0); ctx.lineTo((k * width) / 3, height); ctx.stroke();
        ctx.beginPath(); ctx.moveTo(0, (k * height) / 3); ctx.lineTo(width, (k * height) / 3); ctx.stroke();
      }
      ctx.restore();
    }
    this.tools.drawOverlays(ctx, scale);
    const box = this.doc.selection ? maskBounds(this.doc.selection) : null;
    if (box) {
      ctx.save();
      ctx.lineWidth = line;
      ctx.setLineDash([6 / scale, 4 / scale]);
      ctx.strokeStyle = "#0f172a";
      ctx.strokeRect(box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1);
      ctx.lineDashOffset = 6 / scale;
      ctx.strokeStyle = "#ffffff";
      ctx.strokeRect(box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1);
      ctx.restore();
    }
  }

  /** The histogram of the composed picture, at most every 200 ms while the studio is shown. */
  #scheduleHistogram() {
    if (this.#histogramTimer) return;
    const wait = Math.max(0, this.#histogramAt + HISTOGRAM_INTERVAL_MS - Date.now());
    this.#histogramTimer = window.setTimeout(() => {
      this.#histogramTimer = 0;
      this.#histogramAt = Date.now();
      if (this.mode === "studio" && this.doc.isOpen) this.#drawHistogram();
    }, wait);
  }

  #drawHistogram() {
    const h = histogram(readPixels(this.picture));
    const canvas = this.$("pvHisto");
    const ctx = context2d(canvas);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.globalCompositeOperation = "lighter";
    for (const [counts, colour] of [[h.r, "rgba(239,68,68,0.6)"], [h.g, "rgba(34,197,94,0.6)"], [h.b, "rgba(59,130,246,0.6)"], [h.l, "rgba(148,163,184,0.6)"]]) {
      ctx.fillStyle = colour;
      for (let v = 0; v < 256; v += 1) {
        const bar = Math.sqrt(counts[v] / h.max) * canvas.height;
        ctx.fillRect(v, canvas.height - bar, 1, bar);
      }
    }
    ctx.globalCompositeOperation = "source-over";
  }

  #drawNavigator() {
    if (this.mode !== "studio") return;
    const nav = this.$("pvNavCanvas");
    const ctx = context2d(nav);
    ctx.clearRect(0, 0, nav.width, nav.height);
    const s = Math.min(nav.width / this.doc.width, nav.height / this.doc.height);
    const w = this.doc.width * s, h = this.doc.height * s;
    const ox = (nav.width - w) / 2, oy = (nav.height - h) / 2;
    ctx.drawImage(this.picture, ox, oy, w, h);
    const stage = this.$("pvStage");
    const cw = this.canvas.offsetWidth || 1, ch = this.canvas.offsetHeight || 1;
    const vx = Math.max(0, stage.scrollLeft - this.canvas.offsetLeft) / cw, vy = Math.max(0, stage.scrollTop - this.canvas.offsetTop) / ch;
    const vw = Math.min(1, stage.clientWidth / cw), vh = Math.min(1, stage.clientHeight / ch);
    ctx.strokeStyle = "#f43f5e";
    ctx.lineWidth = 2;
    ctx.strokeRect(ox + vx * w, oy + vy * h, vw * w, vh * h);
  }

  // Tools --------------------------------------------------------------------------------------

  #toolHost() {
    const view = this;
    return {
      get doc() { return view.doc; },
      tool: () => view.tool,
      options: () => view.toolOptions(),
      setForeground: (hex) => { view.$("pvFg").value = hex; },
      redraw: () => view.redraw(),
      endLive: () => view.live.end(),
      toast: (text) => view.toast(text),
      composed: () => view.composed(),
      addTitle: (text, x, y) => view.addTitle(text, x, y),
      selectionChanged: () => { view.#selectionUi(); view.redraw(); },
      toDoc: (event) => view.toDoc(event),
      get filtersWork() { return view.filtersWork; },
    };
  }

  toolOptions() {
    const num = (id) => Number(this.$(id).value);
    return {
      fg: this.$("pvFg").value, bg: this.$("pvBg").value, size: num("pvSize"), opacity: num("pvOpacity"),
      hardness: num("pvHardness"), tolerance: num("pvTolerance"), fill: this.$("pvFill").checked,
      gradientMode: this.$("pvGradMode").value,
    };
  }

  toDoc(event) {
    const rect = this.canvas.getBoundingClientRect();
    return {
      x: ((event.clientX - rect.left) * this.doc.width) / Math.max(1, rect.width),
      y: ((event.clientY - rect.top) * this.doc.height) / Math.max(1, rect.height),
    };
  }

  chooseTool(id) {
    const tool = TOOLS.find((t) => t.id === id);
    if (!tool) return;
    this.live.end();
    this.tools.reset();
    this.tool = id;
    for (const button of this.root.querySelectorAll(".pv-tool")) button.classList.toggle("is-active", button.dataset.tool === id);
    this.$("pvToolName").textContent = tool.name;
    this.$("pvToolHint").textContent = tool.hint;
    this.$("pvCropActions").hidden = id !== "crop";
    this.$("pvGradWrap").hidden = id !== "gradient";
    this.canvas.style.cursor = tool.cursor;
    this.redraw();
  }

  #selectionUi() {
    this.$("pvSelActions").hidden = !this.doc.selection;
    const layer = this.doc.active;
    this.$("pvMaskBadge").hidden = !(layer?.editingMask && layer.mask);
  }

  applyCrop() {
    const rect = this.tools.cropRect();
    if (!rect || rect.w < 12 || rect.h < 12) {
      this.toast("Tracez d’abord un rectangle.");
      return;
    }
    this.live.end();
    this.doc.snapshot();
    this.doc.crop({ x: Math.round(rect.x), y: Math.round(rect.y), w: rect.w, h: rect.h });
    this.tools.crop = null;
    this.chooseTool("move");
    this.#selectionUi();
    this.#updateEstimate();
    this.redraw();
    this.toast(`Image recadrée à ${this.doc.width} × ${this.doc.height} px`);
  }

  applyFilter(key) {
    const filter = STUDIO_FILTERS[key];
    if (!filter) return;
    if (!this.doc.active) {
      this.toast("Aucun calque actif.");
      return;
    }
    this.live.end();
    this.doc.snapshot();
    const tolerance = this.toolOptions().tolerance;
    this.doc.applyToActive((buf, w, h, mask) => filter.run(buf, w, h, mask, tolerance));
    this.redraw();
    this.toast(`Appliqué : ${filter.label}`);
  }

  /** Starts a montage when nothing is open (for the create tab and the layer buttons). */
  #ensureDocument(background) {
    if (this.doc.isOpen) return;
    this.newMontage(1280, 720, background);
  }

  newMontage(width = 1280, height = 720, background = "#ffffff") {
    this.live.end();
    this.doc.newMontage(width, height, background);
    this.siblings = { dir: "", files: [], index: -1 };
    this.#renderFilmstrip();
    this.fit = true;
    this.$("pvExpW").value = String(width);
    this.$("pvExpH").value = String(height);
    this.#afterOpen();
    this.setMode("studio");
    this.chooseTool("brush");
  }

  #addTopLayer(name, canvas) {
    this.live.end();
    this.doc.snapshot();
    const layer = this.doc.addCanvasLayer(name, canvas);
    this.#renderLayers();
    this.chooseTool("move");
    return layer;
  }

  addTitle(text, x, y) {
    this.#ensureDocument("#0f172a");
    const o = this.toolOptions();
    const canvas = titleCanvas(this.doc.width, this.doc.height, text, x ?? this.doc.width / 2, y ?? this.doc.height / 2,
      this.$("pvTitleStyle").value, Number(this.$("pvTitleSize").value), o.fg);
    this.#addTopLayer(`𝐓 ${[...text].slice(0, 14).join("")}`, canvas);
  }

  addSticker(text) {
    this.#ensureDocument("#0f172a");
    const canvas = stickerCanvas(this.doc.width, this.doc.height, text, this.toolOptions().fg);
    this.#addTopLayer(text.length > 2 ? `🏷️ ${text}` : `✨ ${text}`, canvas);
  }

  addGradientBackground(stops) {
    this.#ensureDocument("#0f172a");
    this.live.end();
    this.doc.snapshot();
    this.doc.addCanvasLayer("🌈 Fond dégradé", gradientCanvas(this.doc.width, this.doc.height, stops), true);
    this.#renderLayers();
    this.redraw();
  }

  async importImageLayer() {
    const paths = (await this.backend.pickFile(IMPORT_FILTER)) ?? [];
    if (paths.length === 0) return;
    try {
      const file = await this.backend.readFileBlob(paths[0]);
      if (!file?.blob) throw new Error("Image illisible.");
      const url = URL.createObjectURL(new Blob([file.blob], { type: mimeForImageName(file.name) }));
      const image = await loadImage(url).finally(() => URL.revokeObjectURL(url));
      this.#ensureDocument("#ffffff");
      const { width, height } = this.doc;
      const scale = Math.min(1, (0.65 * width) / image.naturalWidth, (0.65 * height) / image.naturalHeight);
      const canvas = newCanvas(width, height);
      const w = image.naturalWidth * scale, h = image.naturalHeight * scale;
      context2d(canvas).drawImage(image, (width - w) / 2, (height - h) / 2, w, h);
      this.#addTopLayer(`🖼️ ${[...String(file.name)].slice(0, 16).join("")}`, canvas);
      this.redraw();
    } catch (error) {
      this.toast(`Erreur photo : ${error instanceof Error ? error.message : String(error)}`);
    }
  }

  // Layers tab ---------------------------------------------------------------------------------

  #layerAction(action) {
    if (!this.doc.isOpen) return;
    this.live.end();
    action();
    this.#renderLayers();
    this.#selectionUi();
    this.redraw();
  }

  #renderLayers() {
    const list = this.$("pvLayerList");
    const { doc } = this;
    list.replaceChildren(...[...doc.layers].reverse().map((layer) => {
      const row = el("div", { class: `pv-layer${layer.id === doc.activeId ? " is-active" : ""}`, "data-layer": layer.id });
      const eye = el("button", { type: "button", class: "pv-mini", title: "Visibilité" }, layer.visible ? "👁" : "🚫");
      const up = el("button", { type: "button", class: "pv-mini", title: "Monter" }, "↑");
      const down = el("button", { type: "button", class: "pv-mini", title: "Descendre" }, "↓");
      row.append(eye, el("span", { class: "pv-layer-name" }, layer.name), up, down);
      eye.addEventListener("click", (e) => { e.stopPropagation(); this.#layerAction(() => { doc.snapshot(); layer.visible = !layer.visible; }); });
      up.addEventListener("click", (e) => { e.stopPropagation(); this.#layerAction(() => { doc.snapshot(); doc.moveLayer(layer.id, 1); }); });
      down.addEventListener("click", (e) => { e.stopPropagation(); this.#layerAction(() => { doc.snapshot(); doc.moveLayer(layer.id, -1); }); });
      if (doc.layers.length > 1) {
        const remove = el("button", { type: "button", class: "pv-mini", title: "Supprimer" }, "✕");
        remove.addEventListener("click", (e) => { e.stopPropagation(); this.#layerAction(() => { doc.snapshot(); doc.removeLayer(layer.id); }); });
        row.append(remove);
      }
      row.addEventListener("click", () => this.#layerAction(() => { doc.activeId = layer.id; }));
      return row;
    }));
    const active = doc.active;
    this.$("pvLayerBlend").value = active?.blend ?? "source-over";
    this.$("pvLayerOpacity").value = String(active?.opacity ?? 100);
    this.$("pvLayerOpacityVal").textContent = String(active?.opacity ?? 100);
    this.$("pvLockAlpha").checked = Boolean(active?.lockAlpha);
    this.$("pvPaintMask").checked = Boolean(active?.editingMask && active.mask);
    this.$("pvPaintMask").disabled = !active?.mask;
    for (const key of ["Shadow", "Stroke", "Glow"]) {
      const lower = key.toLowerCase();
      this.$(`pvStyle${key}`).checked = Boolean(active?.styles[`${lower}Enabled`]);
      this.$(`pvStyle${key}Color`).value = active?.styles[`${lower}Color`] ?? "#000000";
    }
  }

  /** A change to the active layer's settings from the layers tab, one snapshot per gesture. */
  #editActive(change, continuous = false) {
    const layer = this.doc.active;
    if (!layer) return;
    if (!continuous || !this.#layerEditSnapshot) {
      this.live.end();
      this.doc.snapshot();
    }
    this.#layerEditSnapshot = continuous;
    change(layer);
    this.#selectionUi();
    this.redraw();
  }

  // Global adjustments -------------------------------------------------------------------------

  #syncGlobalControls() {
    const a = this.doc.adjustments;
    const pairs = [["pvVBright", a.brightness], ["pvVContrast", a.contrast], ["pvVSat", a.saturate], ["pvVVignette", a.vignette],
      ["pvQBright", a.brightness], ["pvQContrast", a.contrast], ["pvQSat", a.saturate], ["pvQSepia", a.sepia], ["pvQHue", a.hue],
      ["pvQVignette", a.vignette], ["pvQBlur", a.blurPx]];
    for (const [id, value] of pairs) {
      this.$(id).value = String(value);
      this.$(`${id}Val`).textContent = String(value);
    }
  }

  setAdjustment(key, value) {
    this.doc.adjustments = { ...this.doc.adjustments, [key]: value };
    this.#syncGlobalControls();
    this.redraw();
  }

  applyPreset(key) {
    if (!this.doc.isOpen) return;
    this.doc.adjustments = applyPreset(this.doc.adjustments, key);
    this.#syncGlobalControls();
    this.redraw();
  }

  // Saving -------------------------------------------------------------------------------------

  #setFormat(mime) {
    this.$("pvVFormat").value = mime;
    this.$("pvExpFormat").value = mime;
    this.#updateEstimate();
  }

  #setQuality(value) {
    for (const id of ["pvVQuality", "pvExpQuality"]) {
      this.$(id).value = String(value);
      this.$(`${id}Val`).textContent = String(value);
    }
    this.#updateEstimate();
  }

  #outputSize() {
    return { width: outputSide(this.$("pvExpW").value, this.doc.width), height: outputSide(this.$("pvExpH").value, this.doc.height) };
  }

  #updateEstimate() {
    if (!this.doc.isOpen) {
      this.$("pvEstimate").textContent = "";
      return;
    }
    const { width, height } = this.#outputSize();
    this.$("pvEstimate").textContent = sizeEstimate(width, height, this.$("pvExpFormat").value, Number(this.$("pvExpQuality").value) / 100);
  }

  async saveImage() {
    if (!this.doc.isOpen) {
      this.toast("Aucune image à enregistrer.");
      return;
    }
    this.live.end();
    const mime = this.$("pvExpFormat").value;
    const quality = Number(this.$("pvExpQuality").value) / 100;
    const { width, height } = this.#outputSize();
    const picture = scaledCanvas(this.composed(), width, height);
    const name = defaultSaveName(this.doc.name, mime);
    if (!hasBridge()) {
      const bytes = await encodeCanvas(picture, mime, quality);
      if (bytes.length === 0) {
        this.toast("Impossible d’encoder l’image.");
        return;
      }
      await this.#ctx.downloadBlob(new Blob([bytes], { type: mime }), name);
      return;
    }
    const chosen = await this.backend.saveFilePath(name, saveFilters(mime));
    if (!chosen) return;
    const target = resolveSavePath(chosen, mime);
    try {
      const size = await writePicture(this.backend, picture, target.path, target.mime, quality, this.webpWorks);
      this.toast(`💾 Enregistré (${sizeLabel(size)}) : ${fileNameOf(target.path)}`);
    } catch (error) {
      this.toast(error instanceof Error ? error.message : String(error));
    }
  }

  async saveProject() {
    if (!this.doc.isOpen) {
      this.toast("Aucun document ouvert.");
      return;
    }
    this.live.end();
    const base = this.doc.name.replace(/\.[^./\\]*$/, "") || "montage";
    const blob = new Blob([this.doc.projectText()], { type: "application/json" });
    await this.#ctx.downloadBlob(blob, `${base}.velmarix-img`);
  }

  // Events -------------------------------------------------------------------------------------

  #on(id, type, handler) {
    this.$(id).addEventListener(type, handler);
  }

  #bindSwitcher() {
    for (const tab of this.root.querySelectorAll(".pv-mode")) tab.addEventListener("click", () => this.setMode(tab.dataset.mode));
    this.#on("pvOpenTop", "click", () => this.pickAndOpen());
  }

  #zoomBy(factor, low, high) {
    const current = this.#displayScale();
    this.fit = false;
    this.zoom = Math.min(high, Math.max(low, current * factor));
    this.redraw();
  }

  #setZoom(value) {
    this.fit = false;
    this.zoom = value;
    this.redraw();
  }

  #geometry(action) {
    if (!this.doc.isOpen) return;
    this.live.end();
    this.doc.snapshot();
    action();
    this.tools.crop = null;
    this.#selectionUi();
    this.#updateEstimate();
    this.redraw();
  }

  #bindToolbar() {
    this.#on("pvOpen", "click", () => this.pickAndOpen());
    this.#on("pvProject", "click", () => this.saveProject());
    this.#on("pvNew", "click", () => this.newMontage());
    this.#on("pvPrev", "click", () => this.step(-1));
    this.#on("pvNext", "click", () => this.step(1));
    this.#on("pvZoomOut", "click", () => this.#zoomBy(1 / 1.25, 0.1, 6));
    this.#on("pvZoomIn", "click", () => this.#zoomBy(1.25, 0.1, 6));
    this.#on("pvFit", "click", () => { this.fit = true; this.redraw(); });
    this.#on("pvGrid", "click", () => { this.grid = !this.grid; this.$("pvGrid").classList.toggle("is-active", this.grid); this.redraw(); });
    this.#on("pvRotL", "click", () => this.#geometry(() => this.doc.rotate(-1)));
    this.#on("pvRotR", "click", () => this.#geometry(() => this.doc.rotate(1)));
    this.#on("pvFlipH", "click", () => this.#geometry(() => this.doc.flip("h")));
    this.#on("pvFlipV", "click", () => this.#geometry(() => this.doc.flip("v")));
    this.#on("pvUndo", "click", () => this.undo());
    this.#on("pvRedo", "click", () => this.redo());
    const compare = (on) => { if (this.compare !== on) { this.compare = on; this.redraw(); } };
    this.#on("pvCompare", "pointerdown", () => compare(true));
    for (const type of ["pointerup", "pointerleave", "pointercancel"]) this.#on("pvCompare", type, () => compare(false));
    this.#on("pvToStudio", "click", () => this.setMode("studio"));
    this.#on("pvToViewer", "click", () => this.setMode("viewer"));
    this.#on("pvSave", "click", () => this.saveImage());
    this.#on("pvSaveAs", "click", () => this.saveImage());
    this.#on("pvSaveProject", "click", () => this.saveProject());
  }

  async undo() {
    this.live.end();
    if (await this.doc.undo()) this.#afterHistory();
  }

  async redo() {
    this.live.end();
    if (await this.doc.redo()) this.#afterHistory();
  }

  #afterHistory() {
    this.#renderLayers();
    this.#selectionUi();
    this.#updateEstimate();
    this.redraw();
  }

  #bindOptions() {
    for (const id of ["pvSize", "pvOpacity", "pvHardness", "pvTolerance"]) {
      this.#on(id, "input", () => { this.$(`${id}Val`).textContent = this.$(id).value; });
    }
    this.#on("pvSwap", "click", () => this.swapColours());
    this.#on("pvAutoCut", "click", () => this.applyFilter("cutout"));
    this.#on("pvSelGrow", "click", () => this.#changeSelection((s) => growMask(s, 3)));
    this.#on("pvSelInvert", "click", () => this.#changeSelection((s) => invertMask(s)));
    this.#on("pvSelFeather", "click", () => {
      this.#changeSelection((s) => featherMask(s, 6));
      this.toast("Contours adoucis (6px).");
    });
    this.#on("pvSelDelete", "click", () => {
      const layer = this.doc.active;
      if (!this.doc.selection || !layer) return;
      this.live.end();
      this.doc.snapshot();
      this.doc.applyToActive((buf, w, h, mask) => deleteSelection(buf, mask));
      this.redraw();
    });
    this.#on("pvSelClear", "click", () => this.#changeSelection(() => null));
    this.#on("pvCropApply", "click", () => this.applyCrop());
    this.#on("pvCropCancel", "click", () => { this.tools.crop = null; this.redraw(); });
    for (const button of this.root.querySelectorAll(".pv-tool")) button.addEventListener("click", () => this.chooseTool(button.dataset.tool));
  }

  swapColours() {
    const fg = this.$("pvFg").value;
    this.$("pvFg").value = this.$("pvBg").value;
    this.$("pvBg").value = fg;
  }

  #changeSelection(change) {
    if (!this.doc.selection && change.length > 0) return;
    this.doc.selection = change(this.doc.selection);
    this.#selectionUi();
    this.redraw();
  }

  selectAll() {
    if (!this.doc.isOpen) return;
    this.doc.selection = rectMask(this.doc.width, this.doc.height, 0, 0, this.doc.width, this.doc.height);
    this.#selectionUi();
    this.redraw();
  }

  #bindStage() {
    this.canvas.addEventListener("pointerdown", (event) => {
      if (this.mode === "viewer" && this.tool !== "crop") return;
      if (this.mode !== "studio" && this.mode !== "viewer") return;
      event.preventDefault();
      this.tools.press(event);
      this.#selectionUi();
    });
    window.addEventListener("pointermove", (event) => this.tools.move(event));
    window.addEventListener("pointerup", (event) => {
      this.tools.release(event);
      this.#renderLayersIfMoved();
    });
    this.canvas.addEventListener("dblclick", () => this.tools.doubleClick());
    this.canvas.addEventListener("contextmenu", (event) => { if (this.tool === "clone") event.preventDefault(); });
    this.$("pvStage").addEventListener("wheel", (event) => {
      if (!event.ctrlKey || !this.doc.isOpen) return;
      event.preventDefault();
      this.#zoomBy(event.deltaY < 0 ? 1.15 : 1 / 1.15, 0.12, 6);
    }, { passive: false });
    this.$("pvStage").addEventListener("scroll", () => this.#drawNavigator());
    this.#on("pvArrowPrev", "click", () => this.step(-1));
    this.#on("pvArrowNext", "click", () => this.step(1));
    this.#on("pvEmptyOpen", "click", () => this.pickAndOpen());
    this.#on("pvEmptyNew", "click", () => this.newMontage());
    this.#on("pvRecover", "click", () => this.recoverSession());
    new ResizeObserver(() => { if (this.fit && this.doc.isOpen) this.redraw(); }).observe(this.$("pvStage"));
  }

  #renderLayersIfMoved() {
    if (this.tool === "move" || this.tool === "wand") this.#renderLayers();
  }

  #bindViewerPanel() {
    for (const button of this.root.querySelectorAll(".pv-preset")) button.addEventListener("click", () => this.applyPreset(button.dataset.pp));
    const adjust = [["pvVBright", "brightness"], ["pvVContrast", "contrast"], ["pvVSat", "saturate"], ["pvVVignette", "vignette"],
      ["pvQBright", "brightness"], ["pvQContrast", "contrast"], ["pvQSat", "saturate"], ["pvQSepia", "sepia"], ["pvQHue", "hue"],
      ["pvQVignette", "vignette"], ["pvQBlur", "blurPx"]];
    for (const [id, key] of adjust) this.#on(id, "input", () => this.setAdjustment(key, Number(this.$(id).value)));
    this.#on("pvQInvert", "click", () => this.setAdjustment("invert", this.doc.adjustments.invert ? 0 : 100));
    this.#on("pvCardStudio", "click", () => this.setMode("studio"));
    this.#on("pvVCrop", "click", () => { this.setMode("studio"); this.chooseTool("crop"); });
    this.#on("pvVReset", "click", () => { this.doc.resetAdjustments(); this.#syncGlobalControls(); this.redraw(); });
    for (const id of ["pvVFormat", "pvExpFormat"]) this.#on(id, "change", () => this.#setFormat(this.$(id).value));
    for (const id of ["pvVQuality", "pvExpQuality"]) this.#on(id, "input", () => this.#setQuality(this.$(id).value));
    for (const id of ["pvExpW", "pvExpH"]) this.#on(id, "input", () => this.#updateEstimate());
    this.#on("pvExif", "click", () => this.#ctx.openInToolbox("exif"));
    this.#on("pvIdPhoto", "click", () => this.#ctx.openInToolbox("idphoto"));
    this.#on("pvFolder", "click", () => { if (this.doc.sourcePath) this.backend.showItemInFolder(this.doc.sourcePath).catch((e) => this.toast(String(e))); });
    this.#on("pvTrash", "click", () => this.trashCurrent());
  }

  showStudioTab(key) {
    for (const tab of this.root.querySelectorAll(".pv-tab")) tab.classList.toggle("is-active", tab.dataset.tab === key);
    for (const body of this.root.querySelectorAll(".pv-tab-body")) body.hidden = body.dataset.tab !== key;
    if (key === "layers") this.#renderLayers();
  }

  #bindStudioPanel() {
    for (const tab of this.root.querySelectorAll(".pv-tab")) tab.addEventListener("click", () => this.showStudioTab(tab.dataset.tab));
    this.#on("pvNavZoom", "input", () => this.#setZoom(Number(this.$("pvNavZoom").value) / 100));
    this.#on("pvNavMinus", "click", () => this.#zoomBy(1 / 1.25, 0.15, 6));
    this.#on("pvNavPlus", "click", () => this.#zoomBy(1.25, 0.15, 6));
    this.#on("pvNav100", "click", () => this.#setZoom(1));
    this.#on("pvNavAuto", "click", () => { this.fit = true; this.redraw(); });
    const centreOn = (event) => {
      if (!this.doc.isOpen) return;
      const nav = this.$("pvNavCanvas");
      const rect = nav.getBoundingClientRect();
      const s = Math.min(nav.width / this.doc.width, nav.height / this.doc.height);
      const ox = (nav.width - this.doc.width * s) / 2, oy = (nav.height - this.doc.height * s) / 2;
      const fx = ((event.clientX - rect.left) * (nav.width / rect.width) - ox) / (this.doc.width * s);
      const fy = ((event.clientY - rect.top) * (nav.height / rect.height) - oy) / (this.doc.height * s);
      const stage = this.$("pvStage");
      stage.scrollLeft = this.canvas.offsetLeft + fx * this.canvas.offsetWidth - stage.clientWidth / 2;
      stage.scrollTop = this.canvas.offsetTop + fy * this.canvas.offsetHeight - stage.clientHeight / 2;
      this.#drawNavigator();
    };
    let dragging = false;
    this.#on("pvNavCanvas", "pointerdown", (event) => { dragging = true; centreOn(event); });
    this.#on("pvNavCanvas", "pointermove", (event) => dragging && centreOn(event));
    window.addEventListener("pointerup", () => { dragging = false; });

    this.#on("pvLiveReset", "click", () => this.live.reset());
    this.#on("pvLCurveReset", "click", () => {
      for (const [id, value] of [["pvLCurveS", 64], ["pvLCurveM", 128], ["pvLCurveH", 192]]) {
        this.$(id).value = String(value);
        this.$(id).dispatchEvent(new Event("input"));
      }
    });
    this.#on("pvLCenter", "click", () => this.#layerAction(() => { if (this.doc.active) { this.doc.snapshot(); this.doc.active.x = 0; this.doc.active.y = 0; } }));
    this.#on("pvLFit", "click", () => this.#layerAction(() => {
      const layer = this.doc.active;
      if (!layer) return;
      this.doc.snapshot();
      const canvas = newCanvas(this.doc.width, this.doc.height);
      context2d(canvas).drawImage(layer.canvas, 0, 0, this.doc.width, this.doc.height);
      layer.canvas = canvas;
      layer.x = 0;
      layer.y = 0;
    }));
    for (const button of this.root.querySelectorAll("[data-filter]")) button.addEventListener("click", () => this.applyFilter(button.dataset.filter));

    const ensureWhite = () => this.#ensureDocument("#ffffff");
    this.#on("pvLayerAdd", "click", () => {
      ensureWhite();
      this.#layerAction(() => { this.doc.snapshot(); this.doc.addLayer(); });
    });
    this.#on("pvLayerImport", "click", () => this.importImageLayer());
    this.#on("pvLayerDup", "click", () => this.#layerAction(() => { this.doc.snapshot(); this.doc.duplicateActive(); }));
    this.#on("pvLayerMerge", "click", () => this.#layerAction(() => {
      const index = this.doc.layers.findIndex((l) => l.id === this.doc.activeId);
      if (index <= 0) {
        this.toast("Aucun calque en dessous.");
        return;
      }
      this.doc.snapshot();
      this.doc.mergeDown();
    }));
    this.#on("pvMaskAdd", "click", () => this.#layerAction(() => {
      if (!this.doc.active) return;
      this.doc.snapshot();
      this.doc.addMask();
      this.$("pvFg").value = "#000000";
      this.toast("Masque créé ! Peignez en noir pour masquer, blanc pour révéler.");
    }));
    this.#on("pvMaskApply", "click", () => this.#layerAction(() => {
      if (!this.doc.active) return;
      this.doc.snapshot();
      this.doc.applyMask();
    }));
    this.#on("pvFlatten", "click", () => this.#layerAction(() => {
      if (this.doc.layers.length < 2) return;
      this.doc.snapshot();
      this.doc.flatten(this.filtersWork);
      this.#syncGlobalControls();
    }));
    this.#on("pvLayerBlend", "change", () => this.#editActive((l) => { l.blend = this.$("pvLayerBlend").value; }));
    this.#on("pvLayerOpacity", "input", () => this.#editActive((l) => {
      l.opacity = Number(this.$("pvLayerOpacity").value);
      this.$("pvLayerOpacityVal").textContent = String(l.opacity);
    }, true));
    this.#on("pvLayerOpacity", "change", () => { this.#layerEditSnapshot = false; });
    this.#on("pvLockAlpha", "change", () => this.#editActive((l) => { l.lockAlpha = this.$("pvLockAlpha").checked; }));
    this.#on("pvPaintMask", "change", () => this.#editActive((l) => { l.editingMask = this.$("pvPaintMask").checked && Boolean(l.mask); }));
    for (const key of ["Shadow", "Stroke", "Glow"]) {
      const lower = key.toLowerCase();
      this.#on(`pvStyle${key}`, "change", () => this.#editActive((l) => { l.styles = { ...l.styles, [`${lower}Enabled`]: this.$(`pvStyle${key}`).checked }; }));
      this.#on(`pvStyle${key}Color`, "change", () => this.#editActive((l) => { l.styles = { ...l.styles, [`${lower}Color`]: this.$(`pvStyle${key}Color`).value }; }));
    }

    for (const button of this.root.querySelectorAll("[data-format]")) {
      button.addEventListener("click", () => {
        const [w, h] = button.dataset.format.split("x").map(Number);
        this.newMontage(w, h, "#ffffff");
      });
    }
    for (const button of this.root.querySelectorAll("[data-gradient]")) button.addEventListener("click", () => this.addGradientBackground(button.dataset.gradient));
    this.#on("pvTitleSize", "input", () => { this.$("pvTitleSizeVal").textContent = this.$("pvTitleSize").value; });
    this.#on("pvTitleAdd", "click", async () => {
      const typed = await Promise.resolve(window.prompt("Texte du titre :", "MON TITRE"));
      if (typeof typed === "string" && typed.trim()) this.addTitle(typed);
    });
    for (const button of this.root.querySelectorAll("[data-sticker]")) button.addEventListener("click", () => this.addSticker(button.dataset.sticker));
  }

  #bindKeyboard() {
    document.addEventListener("keydown", (event) => {
      if (this.#ctx.currentApp() !== "photos") return;
      const focus = document.activeElement;
      if (focus && ["INPUT", "TEXTAREA", "SELECT"].includes(focus.tagName)) return;
      if (LIBRARY_MODES.includes(this.mode) && this.host?.handleKey?.(event)) return;
      const key = event.key;
      const ctrl = event.ctrlKey || event.metaKey;
      if (ctrl && key.toLowerCase() === "z") { event.preventDefault(); this.undo(); return; }
      if (ctrl && key.toLowerCase() === "y") { event.preventDefault(); this.redo(); return; }
      if (ctrl && key.toLowerCase() === "a" && this.mode === "studio") { event.preventDefault(); this.selectAll(); return; }
      if (ctrl || event.altKey) return;
      if (key === "Escape") { this.#changeSelection(() => null); return; }
      if (key === "ArrowLeft") { this.step(-1); return; }
      if (key === "ArrowRight") { this.step(1); return; }
      if (key === "+" || key === "=") { this.#zoomBy(1.2, 0.1, 6); return; }
      if (key === "-") { this.#zoomBy(1 / 1.2, 0.1, 6); return; }
      if (this.mode !== "studio") return;
      if (key.toLowerCase() === "x") { this.swapColours(); return; }
      const tool = toolForKey(key);
      if (tool) this.chooseTool(tool);
    });
  }

  /** A read-only look for the end-to-end tests. */
  testState() {
    const { doc } = this;
    return {
      mode: this.mode, tool: this.tool, width: doc.width, height: doc.height, name: doc.name, sourcePath: doc.sourcePath,
      activeLayerId: doc.activeId, counter: doc.counter, undo: doc.history.undoStack.length, redo: doc.history.redoStack.length,
      layers: doc.layers.map((l) => ({ id: l.id, name: l.name, x: l.x, y: l.y, width: l.canvas.width, height: l.canvas.height,
        visible: l.visible, opacity: l.opacity, blend: l.blend, mask: Boolean(l.mask), editingMask: l.editingMask })),
      adjustments: { ...doc.adjustments }, selection: doc.selection ? maskBounds(doc.selection) : null,
      siblings: this.siblings.files.map((f) => f.name), siblingIndex: this.siblings.index,
      opened: this.opened, filtersWork: this.filtersWork, webpWorks: this.webpWorks, fit: this.fit, zoom: this.zoom, live: Boolean(this.live.base), liveMs: this.live.lastApplyMs,
    };
  }
}

/** The photos view, for the shell's view table. */
function createPhotosView() {
  return {
    /** @param {HTMLElement} section @param {any} ctx */
    build(section, ctx) {
      const view = new PhotoView(section, ctx);
      if (navigator.webdriver) {
        /** @type {any} */ (window).__PHOTO_VIEW_TEST__ = Object.freeze({
          state: () => view.testState(),
          pixel: (x, y) => Array.from(context2d(view.composed()).getImageData(x, y, 1, 1).data),
          layerPixel: (index, x, y) => Array.from(context2d(view.doc.layers[index].canvas).getImageData(x, y, 1, 1).data),
          chooseTool: (id) => view.chooseTool(id),
          setCrop: (rect) => { view.tools.crop = rect; view.redraw(); },
          hexToRgb,
        });
      }
      return {
        openFile: async (file) => {
          try {
            await view.openFile(file);
          } catch (error) {
            view.toast(`Erreur photo : ${error instanceof Error ? error.message : String(error)}`);
          }
        },
        setMode: (mode) => view.setMode(mode),
        mode: () => view.mode,
        onSendToStudio: (canvas, name, path) => view.receiveDeveloped(canvas, name, path),
        onSendToViewer: (path, name, dataUrl) => view.receiveForViewer(path, name, dataUrl),
        onTitleChange: (text) => { view.$("pvStatus").textContent = String(text ?? ""); },
      };
    },
  };
}

export { createPhotosView };
