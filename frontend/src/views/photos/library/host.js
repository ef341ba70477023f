// The photo library host drawn in the photo view's #lrHost: folders browsed through the photo
// engine, the catalogue's ratings, flags, labels, keywords and albums, the development view and
// the batch export.
import { el } from "../../../services/dom.js";
import { context2d, loadImage, newCanvas } from "../canvas-kit.js";
import {
  BUILTIN_PRESETS, CATALOG_KEY, DEFAULT_FILTER, SAVE_DELAY_MS, applyPreset, autoTone, catalogFromStored, copySettings,
  deleteAlbum, filterAndSort, findPreset, isEdited, newAlbum, normalizeRecipe, sizeText, upsertEntry,
} from "./catalog.js";
import { BatchRunner } from "./batch.js";
import { buildHost } from "./markup.js";
import { autoTonePixels, demoLibrary, drawHistogram, histogramOf, renderPhoto } from "./render.js";

const LIST_LIMIT = 1500;
const THUMB_GROUP = 24;
// The grid draws this many cards at once (more when the view was scrolled further), then the rest a
// slice per task, so that the page keeps drawing while a large folder's cards are made.
const FIRST_CARDS = 120;
const CARD_SLICE = 100;
const THUMB_EDGE = 300;
const SOURCE_CACHE = 16;
const MIME = { png: "image/png", webp: "image/webp", bmp: "image/bmp", gif: "image/gif", svg: "image/svg+xml", avif: "image/avif" };
const TITLES = { library: "Bibliothèque & Explorateur", develop: "Développement Photo", batch: "Conversion & Export en bloc" };
const isVirtual = (path) => /^(demo|mem):\/\//.test(path);

class LibraryHost {
  tab = "library";
  sub = "grid";
  scope = "folder";
  collectionId = "all";
  /** @type {any} */ listing = null;
  folder = "";
  focused = "";
  /** @type {Set<string>} */ selected = new Set();
  anchor = -1;
  partner = "";
  /** @type {Map<string, string>} */ thumbs = new Map();
  /** @type {Map<string, HTMLCanvasElement>} */ sources = new Map();
  /** @type {Map<string, string>} */ dataUrls = new Map();
  filter = { ...DEFAULT_FILTER };
  /** @type {any} */ copied = null;
  split = false;
  splitPos = 0.5;
  original = false;
  zoom = "fit";
  catalog = catalogFromStored(null);
  desktop = true;
  #saveTimer = 0;
  /** @type {Map<string, HTMLElement>} */ #cards = new Map();
  #gridToken = 0;
  #thumbBusy = false;
  #listingBusy = false;
  #stageToken = 0;
  #devFrame = 0;
  #devToken = 0;

  constructor(element, callbacks) {
    this.cb = callbacks;
    this.api = callbacks.backend;
    this.root = buildHost(element);
    this.batch = new BatchRunner(this);
    this.#bindLibrary();
    this.#bindDevelop();
    this.batch.bind();
    this.ready = this.#start().finally(() => { this.root.dataset.ready = "true"; });
  }

  $(id) {
    return /** @type {any} */ (this.root.querySelector(`#${id}`));
  }

  toast(text) {
    this.cb.showToast?.(text);
  }

  // Start, catalogue and listing ---------------------------------------------------------------

  async #start() {
    try {
      this.catalog = catalogFromStored(await this.api.storeGet(CATALOG_KEY, null));
    } catch {
      this.desktop = false;
    }
    let first = this.catalog.lastFolder;
    if (this.desktop) {
      try {
        const roots = await this.api.photoExplorerRoots();
        this.#drawRoots(roots);
        first ||= (roots.find((r) => r.id === "pictures") ?? roots[0])?.path ?? "";
      } catch {
        first = "";
      }
    }
    if (first && (await this.listFolder(first))) return;
    await this.listFolder("demo://Studio");
  }

  scheduleSave() {
    clearTimeout(this.#saveTimer);
    this.#saveTimer = setTimeout(() => {
      this.api.storeSet(CATALOG_KEY, this.catalog).catch(() => {});
    }, SAVE_DELAY_MS);
  }

  /** Lists a folder (or the demo library); false when the listing failed. */
  async listFolder(path) {
    this.$("lrStatus").textContent = "Lecture du dossier…";
    let listing;
    this.#listingBusy = true;
    try {
      listing = path === "demo://Studio" ? this.#demoListing() : await this.api.photoListDir(path, this.$("lrRecursive").checked, LIST_LIMIT);
    } catch (error) {
      this.toast(error instanceof Error ? error.message : String(error));
      this.drawLibrary();
      return false;
    } finally {
      this.#listingBusy = false;
    }
    this.listing = listing;
    this.folder = listing.dir;
    this.scope = "folder";
    this.collectionId = "all";
    if (!isVirtual(listing.dir)) this.catalog.lastFolder = listing.dir;
    for (const entry of listing.photos) if (!isVirtual(entry.path)) upsertEntry(this.catalog, entry);
    if (!listing.photos.some((p) => p.path === this.focused)) {
      this.focused = listing.photos[0]?.path ?? "";
      this.selected = new Set(this.focused ? [this.focused] : []);
    }
    this.scheduleSave();
    this.#drawFolders();
    this.drawAll();
    return true;
  }

  #demoListing() {
    for (const { record, dataUrl } of demoLibrary()) {
      if (!this.catalog.records[record.path]) {
        const recipe = record.recipe.presetId ? applyPreset({}, findPreset(record.recipe.presetId)) : normalizeRecipe({});
        this.catalog.records[record.path] = { ...record, recipe };
      }
      this.thumbs.set(record.path, dataUrl);
      this.dataUrls.set(record.path, dataUrl);
    }
    const photos = Object.values(this.catalog.records).filter((r) => r.path.startsWith("demo://Studio/"));
    return { dir: "demo://Studio", parentDir: null, breadcrumbs: [{ name: "Photothèque Démo", path: "demo://Studio" }], folders: [], photos, rawCount: 0, truncated: false };
  }

  /** The records of the scope, filtered and sorted. */
  shown() {
    const records = this.scope === "global" ? Object.values(this.catalog.records)
      : (this.listing?.photos ?? []).map((p) => this.catalog.records[p.path]).filter(Boolean);
    return filterAndSort(records, { ...this.filter, collectionId: this.collectionId });
  }

  focusedRecord() {
    return this.catalog.records[this.focused] ?? this.shown()[0] ?? null;
  }

  /** The selection, or the focused photo when nothing is selected. */
  targets() {
    const list = [...this.selected].map((p) => this.catalog.records[p]).filter(Boolean);
    if (list.length) return list;
    const f = this.focusedRecord();
    return f ? [f] : [];
  }

  touch(record) {
    record.updatedAt = new Date().toISOString();
    this.scheduleSave();
  }

  // Drawing ------------------------------------------------------------------------------------

  drawAll() {
    this.drawLibrary();
    if (this.tab === "develop") this.drawDevelop();
    if (this.tab === "batch") this.batch.drawQueue();
    this.#title();
  }

  #title() {
    // The status line belongs to the studio and the viewer while the host is hidden.
    if (this.root.parentElement?.hidden) return;
    const f = this.focusedRecord();
    const text = this.tab === "library" ? (this.folder && !isVirtual(this.folder) ? this.folder : TITLES.library)
      : this.tab === "develop" ? f?.name ?? TITLES.develop : TITLES.batch;
    this.cb.onTitleChange?.(text);
  }

  #drawRoots(roots) {
    this.$("lrRoots").replaceChildren(...roots.map((r) => {
      const b = el("button", { type: "button", class: "lr-item", title: r.path }, r.label);
      b.addEventListener("click", () => this.listFolder(r.path));
      return b;
    }));
  }

  #drawFolders() {
    const folders = (this.listing?.folders ?? []).slice(0, 120);
    this.$("lrFolders").replaceChildren(...(folders.length ? folders.map((f) => {
      const b = el("button", { type: "button", class: "lr-item" }, `📁 ${f.name}`);
      b.addEventListener("click", () => this.listFolder(f.path));
      return b;
    }) : [el("div", { class: "lr-hint" }, "Aucun sous-dossier")]));
    this.$("lrCrumbs").replaceChildren(...(this.listing?.breadcrumbs ?? []).map((c) => {
      const b = el("button", { type: "button", class: "lr-crumb" }, c.name);
      b.addEventListener("click", () => this.listFolder(c.path));
      return b;
    }));
    this.$("lrParent").disabled = !this.listing?.parentDir;
  }

  #drawCollections() {
    const records = Object.values(this.catalog.records);
    const count = (id) => filterAndSort(records, { collectionId: id }).length;
    const item = (id, label, n, scope) => {
      const active = scope === this.scope && (scope === "folder" || this.collectionId === id);
      const b = el("button", { type: "button", class: `lr-item${active ? " is-active" : ""}`, "data-collection": id },
        el("span", { class: "lr-item-label" }, label), el("span", { class: "lr-count" }, String(n)));
      b.addEventListener("click", () => {
        this.scope = scope;
        this.collectionId = scope === "folder" ? "all" : id;
        this.drawLibrary();
      });
      return b;
    };
    const albums = this.catalog.collections.map((c) => {
      const row = item(c.id, c.name, count(c.id), "global");
      row.prepend(el("span", { class: "lr-swatch", style: `background:${c.color}` }));
      const del = el("span", { class: "lr-del", title: "Supprimer l’album" }, "×");
      del.addEventListener("click", (e) => {
        e.stopPropagation();
        deleteAlbum(this.catalog, c.id);
        if (this.collectionId === c.id) this.collectionId = "all";
        this.scheduleSave();
        this.drawLibrary();
      });
      row.append(del);
      return row;
    });
    this.$("lrCollections").replaceChildren(item("all", "Dossier ouvert", this.listing?.photos.length ?? 0, "folder"),
      item("all", "Catalogue indexé", records.length, "global"), item("picks", "Retenues (P)", count("picks"), "global"),
      item("edited", "Photos retouchées", count("edited"), "global"), item("starred", "Notées ★+", count("starred"), "global"),
      item("rejected", "Rejetées (X)", count("rejected"), "global"), ...albums);
    const presetOptions = [["", "Appliquer preset au lot…"], ...this.#presets().map((p) => [p.id, p.name])];
    this.$("lrBatchPreset").replaceChildren(...presetOptions.map(([v, l]) => el("option", { value: v }, l)));
    this.$("lrAddAlbum").replaceChildren(...[["", "+ Ajouter à album…"], ...this.catalog.collections.map((c) => [c.id, c.name])].map(([v, l]) => el("option", { value: v }, l)));
  }

  #presets() {
    return [...BUILTIN_PRESETS, ...this.catalog.presets];
  }

  drawLibrary() {
    this.#drawCollections();
    // A long path scrolls: the current folder, at its end, is the part shown.
    const crumbs = this.$("lrCrumbs");
    requestAnimationFrame(() => { crumbs.scrollLeft = crumbs.scrollWidth; });
    const shown = this.shown();
    this.#drawGrid(shown);
    for (const [id, sub] of [["lrGrid", "grid"], ["lrLoupe", "loupe"], ["lrCompare", "compare"]]) this.$(id).hidden = this.sub !== sub;
    for (const b of this.root.querySelectorAll("[data-sub]")) b.classList.toggle("is-active", b.dataset.sub === this.sub);
    const total = shown.reduce((s, r) => s + (Number(r.size) || 0), 0);
    const raw = this.listing?.rawCount ? ` · ${this.listing.rawCount} fichier(s) RAW détecté(s)` : "";
    this.$("lrStatus").textContent = this.#listingBusy ? "Analyse du dossier en cours…" : `${shown.length} photo(s) affichée(s) · ${sizeText(total)}${raw}`;
    this.$("lrSelCount").textContent = `${this.selected.size} sélectionnée(s)`;
    this.$("lrGoBatch").textContent = `Convertir / Exporter (${this.batch.queue().length})`;
    this.$("lrSync").textContent = `Synchroniser lot (${this.selected.size})`;
    this.drawRail();
    if (this.sub === "loupe") this.#drawLoupe();
    if (this.sub === "compare") this.#drawCompare();
    this.fetchThumbs(shown.map((r) => r.path));
  }

  /** Draws the cards of the grid: those on screen at once, the others a slice per task after. */
  #drawGrid(shown) {
    const grid = this.$("lrGrid");
    const stage = this.$("lrStage");
    const token = ++this.#gridToken;
    grid.style.setProperty("--lr-thumb", `${this.$("lrThumbSize").value}px`);
    // A redraw (a click, a rating) keeps the view where it was: the cards up to the bottom of the
    // stage are all drawn before the scroll position is set back.
    const scrollTop = stage.scrollTop;
    const first = FIRST_CARDS + this.#cardsAbove(stage, grid);
    this.#cards = new Map();
    const cards = (from, to) => shown.slice(from, to).map((record, i) => this.#card(record, from + i));
    grid.replaceChildren(...cards(0, first));
    if (!shown.length) grid.append(el("div", { class: "lr-empty" }, "Aucune photo dans cette vue"));
    stage.scrollTop = scrollTop;
    const more = (from) => {
      // A newer draw owns the grid: this one's remaining cards are not wanted.
      if (token !== this.#gridToken || from >= shown.length) return;
      grid.append(...cards(from, from + CARD_SLICE));
      setTimeout(() => more(from + CARD_SLICE), 0);
    };
    setTimeout(() => more(first), 0);
  }

  /** How many of the grid's present cards start above the bottom of the stage. */
  #cardsAbove(stage, grid) {
    const children = grid.children;
    if (!children.length || stage.scrollTop === 0) return 0;
    const bottom = stage.getBoundingClientRect().bottom;
    // The cards are in rows from top to bottom: the first one below the stage is found by halving.
    let low = 0;
    let high = children.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (children[middle].getBoundingClientRect().top < bottom) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  #card(record, index) {
    const stars = el("div", { class: "lr-card-stars" }, ...[1, 2, 3, 4, 5].map((n) => {
      const s = el("button", { type: "button", class: `lr-star${record.rating >= n ? " is-on" : ""}`, "data-star": String(n) }, "★");
      s.addEventListener("click", (e) => {
        e.stopPropagation();
        this.setRating([record], record.rating === n ? 0 : n);
      });
      return s;
    }));
    const flagBtn = (flag, text) => {
      const b = el("button", { type: "button", class: `lr-flag${record.flag === flag ? " is-on" : ""}`, "data-flag": flag }, text);
      b.addEventListener("click", (e) => {
        e.stopPropagation();
        this.setFlag([record], record.flag === flag ? "none" : flag);
      });
      return b;
    };
    const thumb = this.thumbs.get(record.path);
    const picture = thumb ? el("img", { src: thumb, alt: "" }) : el("span", { class: "lr-ext" }, String(record.ext).toUpperCase());
    const size = record.width > 0 ? `${record.width}×${record.height}` : sizeText(record.size);
    const node = el("div", {
      class: `lr-photo${this.selected.has(record.path) ? " is-selected" : ""}${this.focused === record.path ? " is-focused" : ""}`,
      "data-path": record.path, "data-color": record.color,
    }, el("div", { class: "lr-thumb" }, picture, el("span", { class: "lr-badge" }, String(record.ext).toUpperCase()),
      isEdited(record.recipe) ? el("span", { class: "lr-edited", title: "Retouchée" }) : null,
      el("span", { class: "lr-label", style: `--dot:${this.#labelColour(record.color)}` }),
      el("div", { class: "lr-flags" }, flagBtn("pick", "P"), flagBtn("reject", "X"))),
    el("div", { class: "lr-name", title: record.name }, record.name), el("div", { class: "lr-info" }, stars, el("span", {}, size)));
    node.addEventListener("click", (e) => this.#clickCard(record, index, e));
    this.#cards.set(record.path, node);
    node.addEventListener("dblclick", () => {
      if (!this.selected.has(record.path)) this.selected = new Set([record.path]);
      this.focused = record.path;
      this.cb.setMode?.("develop");
    });
    return node;
  }

  #labelColour(id) {
    return { red: "#b86554", yellow: "#b58547", green: "#5e826b", blue: "#557496", purple: "#876b8c" }[id] ?? "transparent";
  }

  #clickCard(record, index, e) {
    const shown = this.shown();
    const mod = e.ctrlKey || e.metaKey;
    // A selection made with modifiers names a new pair to compare: the previous partner gives way.
    if (mod || e.shiftKey) this.partner = "";
    if (e.shiftKey && this.anchor >= 0) {
      const [a, b] = [Math.min(this.anchor, index), Math.max(this.anchor, index)];
      if (!mod) this.selected.clear();
      for (const r of shown.slice(a, b + 1)) this.selected.add(r.path);
    } else if (mod) {
      if (this.selected.has(record.path)) this.selected.delete(record.path);
      else this.selected.add(record.path);
    } else this.selected = new Set([record.path]);
    this.focused = record.path;
    if (!e.shiftKey) this.anchor = index;
    this.drawLibrary();
  }

  /** Fetches missing thumbnails in groups, one fetch at a time, putting each on its card at once. */
  async fetchThumbs(paths) {
    if (!this.desktop || this.#thumbBusy) return;
    const missing = paths.filter((p) => !isVirtual(p) && !this.thumbs.has(p));
    if (!missing.length) return;
    this.#thumbBusy = true;
    try {
      for (let i = 0; i < missing.length; i += THUMB_GROUP) {
        const group = missing.slice(i, i + THUMB_GROUP);
        let reply = {};
        try {
          reply = (await this.api.photoGetThumbnails(group, THUMB_EDGE)) ?? {};
        } catch {
          reply = {};
        }
        for (const path of group) {
          const url = reply[path];
          this.thumbs.set(path, typeof url === "string" ? url : "");
          if (typeof url !== "string") continue;
          // A card not drawn yet takes its thumbnail from the map when it is made.
          this.#cards.get(path)?.querySelector(".lr-thumb")?.querySelector(".lr-ext, img")?.replaceWith(el("img", { src: url, alt: "" }));
        }
      }
    } finally {
      this.#thumbBusy = false;
    }
  }

  drawRail() {
    const r = this.focusedRecord();
    const meta = this.$("lrMeta");
    meta.replaceChildren();
    if (r) {
      const exposure = [r.focalLength, r.fNumber, r.shutter, r.iso].filter(Boolean).join(" · ");
      for (const [k, v] of [["Fichier", r.name], ["Dimensions", r.width > 0 ? `${r.width} × ${r.height} px` : "—"],
        ["Poids", `${sizeText(r.size)} · ${String(r.ext).toUpperCase()}`], ["Boîtier", r.camera], ["Date", r.dateTaken], ["Exposition", exposure]]) {
        if (v) meta.append(el("dt", {}, k), el("dd", {}, String(v)));
      }
    }
    this.$("lrStars").replaceChildren(...[1, 2, 3, 4, 5].map((n) => {
      const s = el("button", { type: "button", class: `lr-star${r && r.rating >= n ? " is-on" : ""}` }, "★");
      s.addEventListener("click", () => r && this.setRating(this.#railTargets(), r.rating === n ? 0 : n));
      return s;
    }));
    for (const dot of this.root.querySelectorAll(".lr-label-dots .lr-dot")) dot.classList.toggle("is-on", r?.color === dot.dataset.color);
    this.$("lrTags").replaceChildren(...(r?.tags ?? []).map((t) => el("span", { class: "lr-tag" }, t)));
    this.#syncSliders("q", r?.recipe);
    this.#histogram(r, "lrHist");
  }

  /** The focused photo's rail acts on the whole selection when the focused photo is part of it. */
  #railTargets() {
    const r = this.focusedRecord();
    if (!r) return [];
    return this.selected.has(r.path) ? this.targets() : [r];
  }

  async #histogram(record, canvasId) {
    if (!record) return;
    try {
      const canvas = renderPhoto(await this.decode(record), record.recipe, { maxEdge: 320 });
      drawHistogram(this.$(canvasId), histogramOf(canvas));
    } catch {
      // A histogram that cannot be drawn is left empty.
    }
  }

  #syncSliders(prefix, recipe) {
    const r = normalizeRecipe(recipe);
    for (const input of this.root.querySelectorAll(`input[data-prefix="${prefix}"]`)) {
      input.value = String(r[input.dataset.key]);
      this.#showValue(input);
    }
    if (prefix === "d") this.$("lrBW").checked = r.blackAndWhite;
  }

  #showValue(input) {
    const v = Number(input.value);
    const text = input.dataset.key === "exposure" ? `${v > 0 ? "+" : ""}${v.toFixed(2)}` : String(v);
    const out = this.root.querySelector(`output[data-out="${input.dataset.prefix}${input.dataset.key}"]`);
    if (out) out.textContent = text;
  }

  async #drawLoupe() {
    const r = this.focusedRecord();
    const token = ++this.#stageToken;
    const box = this.$("lrLoupe");
    if (!r) {
      box.replaceChildren();
      return;
    }
    const picture = await this.#developedOrError(r, 1600);
    // A later drawing owns the stage once it has started.
    if (token === this.#stageToken) box.replaceChildren(picture);
  }

  async #drawCompare() {
    const shown = this.shown();
    const a = this.focusedRecord();
    const token = ++this.#stageToken;
    const box = this.$("lrCompare");
    if (!a) {
      box.replaceChildren();
      return;
    }
    const partner = this.partner !== a.path ? shown.find((x) => x.path === this.partner) : undefined;
    const b = partner ?? [...this.selected].map((p) => this.catalog.records[p]).find((x) => x && x.path !== a.path)
      ?? shown.find((x) => x.path !== a.path) ?? a;
    // The candidate B stays while the focus moves on, so one photo is held against each of the others.
    if (b !== a) this.partner = b.path;
    const side = async (label, rec) => el("figure", { class: "lr-cand", "data-path": rec.path },
      el("figcaption", {}, label, " · ", rec.name), await this.#developedOrError(rec, 1100));
    const figures = [await side("Candidat A", a), await side("Candidat B", b)];
    if (token === this.#stageToken) box.replaceChildren(...figures);
  }

  async #developedOrError(record, maxEdge) {
    try {
      const canvas = renderPhoto(await this.decode(record), record.recipe, { maxEdge });
      canvas.className = "lr-preview";
      return canvas;
    } catch (error) {
      return el("div", { class: "lr-deverror" }, error instanceof Error ? error.message : "Aperçu indisponible");
    }
  }

  // Sources ------------------------------------------------------------------------------------

  /** The decoded source of a record, from the cache of the last 17. */
  async decode(record) {
    const cached = this.sources.get(record.path);
    if (cached) return cached;
    const ext = String(record.ext).toLowerCase();
    let url = this.dataUrls.get(record.path) ?? "";
    const readNow = !url && !isVirtual(record.path);
    if (readNow) url = await this.#fileUrl(record.path, ext);
    if (!url) throw new Error("Source image introuvable");
    let image;
    try {
      image = await loadImage(url);
    } catch {
      throw new Error(`Format non décodable dans la visionneuse (${ext})`);
    } finally {
      if (readNow && url.startsWith("blob:")) URL.revokeObjectURL(url);
    }
    const canvas = newCanvas(image.naturalWidth, image.naturalHeight);
    context2d(canvas).drawImage(image, 0, 0);
    if (this.sources.size > SOURCE_CACHE) this.sources.delete(this.sources.keys().next().value);
    this.sources.set(record.path, canvas);
    return canvas;
  }

  async #fileUrl(path, ext) {
    // TGA has no signature: neither the engine nor the webview decodes it.
    if (ext === "tga") throw new Error("Format non décodable dans la visionneuse (tga)");
    if (ext === "tif" || ext === "tiff") return this.batch.tiffAsPng(path);
    // The bytes come as a Blob (through the file scheme where it may serve them), not as Base64.
    const file = await this.api.readFileBlob(path);
    if (!file?.blob) return "";
    return URL.createObjectURL(file.blob.type ? file.blob : new Blob([file.blob], { type: MIME[ext] ?? "image/jpeg" }));
  }

  // Catalogue edits ----------------------------------------------------------------------------

  setRating(records, n) {
    for (const r of records) {
      r.rating = n;
      this.touch(r);
    }
    this.drawAll();
  }

  setFlag(records, flag) {
    for (const r of records) {
      r.flag = flag;
      this.touch(r);
    }
    this.drawAll();
  }

  setRecipe(record, recipe) {
    record.recipe = normalizeRecipe(recipe);
    this.touch(record);
  }

  #bindLibrary() {
    this.$("lrRecursive").addEventListener("change", () => this.folder && this.listFolder(this.folder));
    this.$("lrRefresh").addEventListener("click", () => this.folder && this.listFolder(this.folder));
    this.$("lrParent").addEventListener("click", () => this.listing?.parentDir && this.listFolder(this.listing.parentDir));
    this.$("lrOpenFolder").addEventListener("click", () => !isVirtual(this.folder) && this.api.photoOpenFolder(this.folder).catch(() => {}));
    this.$("lrPickFolder").addEventListener("click", async () => {
      // Without the desktop there is no folder to list: the chosen pictures are imported instead.
      if (!this.desktop) {
        this.#import();
        return;
      }
      const dir = await this.api.pickFolder().catch(() => null);
      if (dir) this.listFolder(dir);
    });
    this.$("lrImport").addEventListener("click", () => this.#import());
    const refilter = () => {
      const [sortBy, sortDir] = this.$("lrSort").value.split(":");
      Object.assign(this.filter, { search: this.$("lrSearch").value, minRating: Number(this.$("lrMinRating").value), flag: this.$("lrFlag").value, format: this.$("lrFormat").value, sortBy, sortDir });
      this.drawLibrary();
    };
    for (const id of ["lrSearch", "lrMinRating", "lrFlag", "lrFormat", "lrSort", "lrThumbSize"]) this.$(id).addEventListener("input", refilter);
    for (const dot of this.root.querySelectorAll(".lr-filter-dots .lr-dot")) {
      dot.addEventListener("click", () => {
        this.filter.color = this.filter.color === dot.dataset.color ? "all" : dot.dataset.color;
        for (const d of this.root.querySelectorAll(".lr-filter-dots .lr-dot")) d.classList.toggle("is-on", d.dataset.color === this.filter.color);
        this.drawLibrary();
      });
    }
    for (const dot of this.root.querySelectorAll(".lr-label-dots .lr-dot")) {
      dot.addEventListener("click", () => {
        for (const r of this.#railTargets()) {
          r.color = dot.dataset.color;
          this.touch(r);
        }
        this.drawLibrary();
      });
    }
    for (const b of this.root.querySelectorAll("[data-sub]")) b.addEventListener("click", () => { this.sub = b.dataset.sub; this.drawLibrary(); });
    this.$("lrTagInput").addEventListener("keydown", (e) => {
      if (e.key !== "Enter") return;
      const tag = e.target.value.trim();
      if (!tag) return;
      for (const r of this.#railTargets()) if (!r.tags.includes(tag)) { r.tags.push(tag); this.scheduleSave(); }
      e.target.value = "";
      this.drawRail();
    });
    this.$("lrSelAll").addEventListener("click", () => { this.selected = new Set(this.shown().map((r) => r.path)); this.drawLibrary(); });
    this.$("lrSelNone").addEventListener("click", () => { this.selected.clear(); this.drawLibrary(); });
    this.$("lrRate5").addEventListener("click", () => this.setRating(this.targets(), 5));
    this.$("lrPickSel").addEventListener("click", () => this.setFlag(this.targets(), "pick"));
    this.$("lrPasteBatch").addEventListener("click", () => this.paste());
    this.$("lrBatchPreset").addEventListener("change", (e) => {
      const preset = findPreset(e.target.value, this.catalog.presets);
      e.target.value = "";
      if (!preset) return;
      const list = this.targets();
      for (const r of list) this.setRecipe(r, applyPreset(r.recipe, preset));
      this.toast(`Preset « ${preset.name} » appliqué à ${list.length} photo(s)`);
      this.drawAll();
    });
    this.$("lrAddAlbum").addEventListener("change", (e) => {
      const id = e.target.value;
      e.target.value = "";
      if (!id) return;
      const list = this.targets();
      for (const r of list) if (!r.collections.includes(id)) r.collections.push(id);
      this.scheduleSave();
      this.toast(`${list.length} photo(s) ajoutée(s) à l’album`);
      this.drawLibrary();
    });
    this.$("lrNewAlbum").addEventListener("click", async () => {
      const name = (await this.#prompt("Nom du nouvel album photo :"))?.trim();
      if (!name) return;
      newAlbum(this.catalog, name);
      this.scheduleSave();
      this.toast(`Album « ${name} » créé`);
      this.drawLibrary();
    });
    this.$("lrGoBatch").addEventListener("click", () => this.cb.setMode?.("batch"));
    this.$("lrOpenDevelop").addEventListener("click", () => this.focusedRecord() && this.cb.setMode?.("develop"));
    for (const id of ["lrToStudio", "lrToStudio2"]) this.$(id).addEventListener("click", () => this.sendFocusedToStudio());
    this.$("lrToViewer").addEventListener("click", () => this.sendFocusedToViewer());
    for (const input of this.root.querySelectorAll('input[data-prefix="q"]')) this.#bindSlider(input);
  }

  #bindSlider(input) {
    input.addEventListener("input", () => {
      const r = this.focusedRecord();
      this.#showValue(input);
      if (!r) return;
      this.setRecipe(r, { ...r.recipe, [input.dataset.key]: Number(input.value) });
      this.#recipeChanged();
    });
    input.addEventListener("dblclick", () => {
      input.value = "0";
      input.dispatchEvent(new Event("input"));
    });
  }

  #recipeChanged() {
    if (this.tab === "develop") {
      this.#syncSliders("q", this.focusedRecord()?.recipe);
      this.scheduleDevelop();
    } else {
      this.#syncSliders("d", this.focusedRecord()?.recipe);
      this.#histogram(this.focusedRecord(), "lrHist");
    }
  }

  async #prompt(text) {
    return Promise.resolve(window.prompt(text));
  }

  async #import() {
    const input = el("input", { type: "file", accept: "image/*", multiple: "" });
    input.addEventListener("change", async () => {
      const files = [...(input.files ?? [])];
      if (!files.length) return;
      // Imported pictures join the listing shown; a listing of their own is made only when none is.
      if (!this.listing) {
        this.listing = { dir: "mem://Importées", parentDir: null, breadcrumbs: [{ name: "Fichiers importés", path: "mem://Importées" }], folders: [], photos: [], rawCount: 0, truncated: false };
      }
      const added = [];
      for (const file of files) {
        const url = await new Promise((resolve) => {
          const reader = new FileReader();
          reader.onload = () => resolve(String(reader.result));
          reader.onerror = () => resolve("");
          reader.readAsDataURL(file);
        });
        let image = null;
        try { image = await loadImage(url); } catch { continue; }
        const path = `mem://${Date.now()}_${file.name}`;
        const entry = { path, name: file.name, ext: file.name.split(".").pop() ?? "", size: file.size, width: image.naturalWidth, height: image.naturalHeight, modifiedTs: Math.floor(file.lastModified / 1000) };
        upsertEntry(this.catalog, entry);
        this.thumbs.set(path, url);
        this.dataUrls.set(path, url);
        added.push(entry);
      }
      this.listing.photos = [...added, ...this.listing.photos];
      this.selected = new Set(added.map((e) => e.path));
      this.focused = added[0]?.path ?? this.focused;
      this.scheduleSave();
      this.toast(`${added.length} photo(s) ajoutée(s) au catalogue`);
      this.drawAll();
    });
    input.click();
  }

  // Development --------------------------------------------------------------------------------

  #bindDevelop() {
    for (const input of this.root.querySelectorAll('input[data-prefix="d"]')) this.#bindSlider(input);
    this.$("lrBW").addEventListener("change", (e) => {
      const r = this.focusedRecord();
      if (r) this.setRecipe(r, { ...r.recipe, blackAndWhite: e.target.checked });
      this.#recipeChanged();
    });
    const step = (d) => {
      const shown = this.shown();
      if (!shown.length) return;
      const i = shown.findIndex((r) => r.path === this.focused);
      this.focusOnly(shown[(i + d + shown.length) % shown.length].path);
    };
    this.$("lrPrev").addEventListener("click", () => step(-1));
    this.$("lrNext").addEventListener("click", () => step(1));
    this.stepFocus = step;
    this.$("lrAuto").addEventListener("click", () => this.autoTone());
    this.$("lrSplit").addEventListener("click", () => this.toggleSplit());
    const hold = (on) => { this.original = on; this.scheduleDevelop(); };
    this.$("lrOriginal").addEventListener("pointerdown", () => hold(true));
    for (const ev of ["pointerup", "pointerleave"]) this.$("lrOriginal").addEventListener(ev, () => this.original && hold(false));
    const geometry = (change) => {
      const r = this.focusedRecord();
      if (!r) return;
      this.setRecipe(r, { ...r.recipe, ...change(normalizeRecipe(r.recipe)) });
      this.scheduleDevelop();
    };
    this.$("lrRotL").addEventListener("click", () => geometry((r) => ({ rotateDeg: (r.rotateDeg + 270) % 360 })));
    this.$("lrRotR").addEventListener("click", () => geometry((r) => ({ rotateDeg: (r.rotateDeg + 90) % 360 })));
    this.$("lrFlip").addEventListener("click", () => geometry((r) => ({ flipH: !r.flipH })));
    this.$("lrFit").addEventListener("click", () => { this.zoom = "fit"; this.scheduleDevelop(); });
    this.$("lrZoom").addEventListener("click", () => { this.zoom = "100"; this.scheduleDevelop(); });
    this.$("lrToBatch").addEventListener("click", () => this.cb.setMode?.("batch"));
    this.$("lrCopy").addEventListener("click", () => this.copy());
    this.$("lrPaste").addEventListener("click", () => this.paste());
    this.$("lrReset").addEventListener("click", () => {
      const r = this.focusedRecord();
      if (r) this.setRecipe(r, {});
      this.drawAll();
    });
    this.$("lrSync").addEventListener("click", () => this.#openSync());
    this.$("lrDevPick").addEventListener("click", () => { const r = this.focusedRecord(); if (r) this.setFlag([r], r.flag === "pick" ? "none" : "pick"); });
    this.$("lrDevReject").addEventListener("click", () => { const r = this.focusedRecord(); if (r) this.setFlag([r], r.flag === "reject" ? "none" : "reject"); });
    this.$("lrNewPreset").addEventListener("click", async () => {
      const r = this.focusedRecord();
      const name = r && (await this.#prompt("Nom du préréglage photo personnalisé :"))?.trim();
      if (!name) return;
      this.catalog.presets.push({ id: `usr_${Date.now()}`, name, category: "Perso", recipe: normalizeRecipe(r.recipe), custom: true });
      this.scheduleSave();
      this.toast(`Préréglage « ${name} » enregistré`);
      this.drawDevelop();
    });
    const handle = this.$("lrSplitHandle");
    handle.addEventListener("pointerdown", (e) => {
      handle.setPointerCapture(e.pointerId);
      const move = (ev) => {
        const box = this.$("lrDevCanvas").getBoundingClientRect();
        this.splitPos = Math.min(0.95, Math.max(0.05, (ev.clientX - box.left) / Math.max(1, box.width)));
        this.scheduleDevelop();
      };
      handle.addEventListener("pointermove", move);
      handle.addEventListener("pointerup", () => handle.removeEventListener("pointermove", move), { once: true });
    });
  }

  focusOnly(path) {
    this.focused = path;
    this.selected = new Set([path]);
    this.drawAll();
  }

  toggleSplit() {
    this.split = !this.split;
    this.scheduleDevelop();
  }

  copy() {
    const r = this.focusedRecord();
    if (!r) return;
    this.copied = normalizeRecipe(r.recipe);
    this.toast(`Réglages copiés depuis « ${r.name} »`);
  }

  paste() {
    if (!this.copied) return;
    const list = this.targets();
    for (const r of list) this.setRecipe(r, copySettings(this.copied, r.recipe));
    this.toast(`Réglages collés sur ${list.length} photo(s)`);
    this.drawAll();
  }

  async autoTone() {
    const r = this.focusedRecord();
    if (!r) return;
    try {
      this.setRecipe(r, autoTone(autoTonePixels(await this.decode(r)), r.recipe));
      this.toast("Ton Auto appliqué");
    } catch (error) {
      this.toast(error instanceof Error ? error.message : String(error));
    }
    this.drawAll();
  }

  #openSync() {
    if (this.selected.size < 2) {
      this.toast("Sélectionnez au moins 2 photos pour synchroniser les retouches.");
      return;
    }
    const groups = [["tone", "Tonalité (Exposition, Contraste, Hautes lumières, Ombres, Blancs, Noirs)", true],
      ["colour", "Couleurs & Balance (Température, Teinte, Vibrance, Saturation)", true], ["detail", "Présence & Détails (Clarté, Netteté)", true],
      ["effects", "Effets & Traitement (Vignette, N&B, Sépia, Preset)", true], ["geometry", "Géométrie (Rotation, Miroir horizontal / vertical)", false]];
    const boxes = groups.map(([id, label, on]) => el("label", { class: "lr-check" }, el("input", { type: "checkbox", "data-group": id, ...(on ? { checked: "" } : {}) }), label));
    const cancel = el("button", { type: "button", class: "vone-btn" }, "Annuler");
    const apply = el("button", { type: "button", class: "vone-btn vone-btn-primary", id: "lrSyncApply" }, "Appliquer au lot");
    const modal = el("div", { class: "lr-modal", id: "lrSyncModal" }, el("div", { class: "lr-modal-box" },
      el("h3", {}, `Synchroniser les retouches sur ${this.selected.size} photo(s)`), ...boxes, el("div", { class: "lr-row" }, cancel, apply)));
    cancel.addEventListener("click", () => modal.remove());
    apply.addEventListener("click", () => {
      const chosen = Object.fromEntries(boxes.map((b) => { const i = b.querySelector("input"); return [i.dataset.group, i.checked]; }));
      const source = this.focusedRecord();
      const others = [...this.selected].filter((p) => p !== source.path).map((p) => this.catalog.records[p]).filter(Boolean);
      for (const r of others) this.setRecipe(r, copySettings(source.recipe, r.recipe, chosen));
      modal.remove();
      this.toast(`Retouche synchronisée sur ${others.length} autre(s) photo(s)`);
      this.drawAll();
    });
    this.root.append(modal);
  }

  drawDevelop() {
    const r = this.focusedRecord();
    this.#syncSliders("d", r?.recipe);
    this.$("lrPresets").replaceChildren(...this.#presets().map((p) => {
      const chip = el("button", { type: "button", class: `lr-chip${normalizeRecipe(r?.recipe).presetId === p.id ? " is-on" : ""}`, "data-preset": p.id },
        el("strong", {}, p.name), el("small", {}, p.category));
      chip.addEventListener("click", () => {
        const f = this.focusedRecord();
        if (!f) return;
        this.setRecipe(f, applyPreset(f.recipe, p));
        this.toast(`Préréglage « ${p.name} » appliqué`);
        this.drawDevelop();
      });
      return chip;
    }));
    this.$("lrDevStars").replaceChildren(...[1, 2, 3, 4, 5].map((n) => {
      const s = el("button", { type: "button", class: `lr-star${r && r.rating >= n ? " is-on" : ""}` }, "★");
      s.addEventListener("click", () => r && this.setRating([r], r.rating === n ? 0 : n));
      return s;
    }));
    this.$("lrDevPick").classList.toggle("is-on", r?.flag === "pick");
    this.$("lrDevReject").classList.toggle("is-on", r?.flag === "reject");
    this.$("lrSync").textContent = `Synchroniser lot (${this.selected.size})`;
    const strip = this.$("lrFilmstrip");
    strip.replaceChildren(...this.shown().map((rec) => {
      const thumb = this.thumbs.get(rec.path);
      const b = el("button", { type: "button", class: `lr-film${rec.path === this.focused ? " is-focused" : ""}`, "data-path": rec.path, title: rec.name },
        thumb ? el("img", { src: thumb, alt: "" }) : el("span", { class: "lr-ext" }, String(rec.ext).toUpperCase()));
      b.addEventListener("click", () => this.focusOnly(rec.path));
      return b;
    }));
    this.fetchThumbs(this.shown().map((x) => x.path));
    this.scheduleDevelop();
  }

  /** Redraws the development canvas at most once per animation frame. */
  scheduleDevelop() {
    if (this.#devFrame) return;
    this.#devFrame = requestAnimationFrame(() => {
      this.#devFrame = 0;
      this.#renderDevelop();
    });
  }

  async #renderDevelop() {
    const r = this.focusedRecord();
    const token = ++this.#devToken;
    const errorBox = this.$("lrDevError");
    const canvas = this.$("lrDevCanvas");
    if (!r) return;
    const edge = this.zoom === "fit" ? 1400 : 2400;
    try {
      const source = await this.decode(r);
      const neutral = { ...normalizeRecipe({}), rotateDeg: r.recipe.rotateDeg, flipH: r.recipe.flipH, flipV: r.recipe.flipV };
      const developed = renderPhoto(source, this.original ? neutral : r.recipe, { maxEdge: edge });
      if (token !== this.#devToken) return;
      canvas.width = developed.width;
      canvas.height = developed.height;
      const ctx = context2d(canvas);
      ctx.drawImage(developed, 0, 0);
      if (this.split && !this.original) {
        const before = renderPhoto(source, neutral, { maxEdge: edge });
        const w = Math.round(canvas.width * this.splitPos);
        ctx.drawImage(before, 0, 0, w, canvas.height, 0, 0, w, canvas.height);
      }
      canvas.classList.toggle("is-fit", this.zoom === "fit");
      errorBox.hidden = true;
      canvas.hidden = false;
      const handle = this.$("lrSplitHandle");
      handle.hidden = !this.split;
      handle.style.left = `${this.splitPos * 100}%`;
      drawHistogram(this.$("lrDevHist"), histogramOf(developed));
      this.root.dataset.developed = String(token);
    } catch (error) {
      if (token !== this.#devToken) return;
      canvas.hidden = true;
      errorBox.hidden = false;
      errorBox.textContent = error instanceof Error && error.message ? error.message : "Aperçu indisponible";
    }
  }

  // Hand-over ----------------------------------------------------------------------------------

  sendFocusedToStudio() {
    const r = this.focusedRecord();
    if (!r) return false;
    this.decode(r).then((source) => this.cb.onSendToStudio(renderPhoto(source, r.recipe), r.name, isVirtual(r.path) ? null : r.path))
      .catch((error) => this.toast(error instanceof Error && error.message ? error.message : "Impossible de charger dans Studio Calques"));
    return true;
  }

  sendFocusedToViewer() {
    const r = this.focusedRecord();
    if (!r) return false;
    this.cb.onSendToViewer(isVirtual(r.path) ? null : r.path, r.name, this.dataUrls.get(r.path) ?? this.thumbs.get(r.path) ?? "");
    return true;
  }

  // Tabs and keys ------------------------------------------------------------------------------

  setTab(tab) {
    this.tab = tab;
    for (const pane of this.root.querySelectorAll(".lr-pane")) pane.hidden = pane.dataset.tab !== tab;
    if (tab === "library") this.drawLibrary();
    if (tab === "develop") this.drawDevelop();
    if (tab === "batch") this.batch.drawQueue();
    this.#title();
  }

  /** A picture opened elsewhere becomes the focused, only selected photo of the catalogue. */
  async openExternalPath(path, name, dataUrl) {
    if (typeof dataUrl === "string" && dataUrl.startsWith("data:image/")) this.thumbs.set(path, dataUrl);
    const dir = path.slice(0, Math.max(path.lastIndexOf("/"), 0)) || "/";
    if (this.desktop && !isVirtual(path) && dir !== this.folder) await this.listFolder(dir);
    if (!this.catalog.records[path]) {
      const base = name ?? path.slice(path.lastIndexOf("/") + 1);
      upsertEntry(this.catalog, { path, name: base, ext: base.split(".").pop() ?? "", size: 0, width: 0, height: 0, modifiedTs: 0 });
      this.scheduleSave();
    }
    this.focusOnly(path);
  }

  handleKeydown(e) {
    const target = /** @type {HTMLElement} */ (e.target);
    if (target && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName))) return false;
    const mod = e.ctrlKey || e.metaKey;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if (mod && e.shiftKey && key === "c") { this.copy(); return true; }
    if (mod && e.shiftKey && key === "v") { this.paste(); return true; }
    if (mod || e.altKey) return false;
    if (/^[0-5]$/.test(key)) { this.setRating(this.targets(), Number(key)); return true; }
    const flags = { p: "pick", x: "reject", u: "none" };
    if (flags[key]) { this.setFlag(this.targets(), flags[key]); return true; }
    if (key === "\\" && this.tab === "develop") { this.toggleSplit(); return true; }
    if (key === "g" && this.tab === "library") { this.sub = "grid"; this.drawLibrary(); return true; }
    if (key === "d" && this.focusedRecord()) { this.cb.setMode?.("develop"); return true; }
    if (key === "c" && this.tab === "library") { this.sub = this.sub === "compare" ? "grid" : "compare"; this.drawLibrary(); return true; }
    if (key === "ArrowLeft" || key === "ArrowRight") { this.stepFocus(key === "ArrowLeft" ? -1 : 1); return true; }
    return false;
  }

  /** Pixels of a record developed for export or the studio (used by the batch runner). */
  async developedCanvas(record, options, applyRecipe = true) {
    const source = await this.decode(record);
    return renderPhoto(source, applyRecipe ? record.recipe : {}, options);
  }
}

/** The factory the photo view calls with #lrHost and its callbacks. */
function createLibraryHost(element, callbacks) {
  const host = new LibraryHost(element, callbacks);
  if (navigator.webdriver) /** @type {any} */ (window).__PHOTO_LIBRARY_TEST__ = host;
  return {
    setTab: (tab) => host.setTab(tab),
    openExternalPath: (path, name, dataUrl) => host.openExternalPath(path, name, dataUrl),
    handleKeydown: (e) => host.handleKeydown(e),
    handleKey: (e) => host.handleKeydown(e),
    getFocusedItem: () => host.focusedRecord(),
    getFocusedRecipe: () => normalizeRecipe(host.focusedRecord()?.recipe),
    sendFocusedToStudio: () => host.sendFocusedToStudio(),
    sendFocusedToViewer: () => host.sendFocusedToViewer(),
    ready: host.ready,
  };
}

export { createLibraryHost };
