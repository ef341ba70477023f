// The shell: switching between the 18 apps, building their views lazily, and opening a file in the
// app that handles its type.
import { APP_TITLES, isAppId } from "./apps.js";
import { OPEN_DIALOG_FILTER, planOpening, routeFor } from "./routing.js";

/**
 * @typedef {Object} FileReadResult
 * @property {string} path
 * @property {string} name
 * @property {number} size
 * @property {string} base64   empty for media files, protected files and files over 80 MiB
 */

/**
 * What the views and the shell features receive from the shell.
 * @typedef {Object} ShellApi
 * @property {typeof import("../services/backend.js").BackendApi} backend
 * @property {import("./state.js").ShellState} state
 * @property {() => string} currentApp
 * @property {(id: string) => Promise<void>} switchApp  settles once the view is built and drawn
 * @property {(file: FileReadResult) => Promise<void>} openFileByType
 * @property {(tab: string) => void} openInToolbox
 * @property {(path: string) => Promise<void>} openPath
 * @property {(options: {to?: string}) => void} composeMail  switches to mail and opens a new message
 * @property {(id: string) => string|undefined} appTitle
 * @property {(id: string) => void} redraw        redraws a redrawn view when its app is on screen
 * @property {(id: string) => void} rebuild       builds a view again and shows it
 * @property {(text: string) => void} showToast
 * @property {(html: string) => HTMLElement} openModal
 * @property {() => void} closeModal
 * @property {(blob: Blob, name?: string) => Promise<boolean>} downloadBlob
 * @property {(root: HTMLElement) => import("../services/helpers.js").Helpers} helpersFor
 */

/**
 * A view's own context: the shell API plus the view's section, its `helpers` and its rebuild.
 * The photos, media and videoeditor views get a downloadBlob that resolves to nothing.
 * @typedef {ShellApi & {section: HTMLElement, helpers: import("../services/helpers.js").Helpers,
 *   rebuild: () => void}} ViewContext
 */

const APPS_WITH_SILENT_SAVE = ["photos", "media", "videoeditor"];

// A view that throws must not take the shell down with it: the app stays reachable, empty.
function guarded(what, fn) {
  try {
    return fn();
  } catch (error) {
    console.error(`${what}:`, error);
    return undefined;
  }
}

class Shell {
  #current = "home";
  #built = new Set();
  #handles = new Map();
  #contexts = new Map();
  /** Views waiting for their chunk or libraries, by app id. @type {Map<string, Promise<void>>} */
  #opening = new Map();
  /** @type {import("./view-table.js").ViewTable} */
  #views;
  #features;
  #services;
  #state;
  #onSwitch = () => {};
  /** @type {ShellApi} */
  api;

  /**
   * @param {{views: import("./view-table.js").ViewTable, features: import("./features.js").ShellFeature[], state: object,
   *   services: {backend: object, showToast: Function, openModal: Function, closeModal: Function,
   *   downloadBlob: Function, helpersFor: Function, base64ToBytes: Function, base64ToText: Function}}} options
   */
  constructor({ views, features, state, services }) {
    this.#views = views;
    this.#features = features;
    this.#state = state;
    this.#services = services;
    this.api = Object.freeze({
      backend: services.backend,
      state,
      currentApp: () => this.#current,
      switchApp: (id) => this.switchApp(id),
      openFileByType: (file) => this.openFileByType(file),
      openInToolbox: (tab) => this.openInToolbox(tab),
      openPath: (path) => this.openPath(path),
      composeMail: (options) => this.composeMail(options),
      appTitle: (id) => this.appTitle(id),
      redraw: (id) => this.redrawIfCurrent(id),
      rebuild: (id) => this.rebuildView(id),
      showToast: services.showToast,
      openModal: services.openModal,
      closeModal: services.closeModal,
      downloadBlob: services.downloadBlob,
      helpersFor: services.helpersFor,
    });
  }

  get currentApp() {
    return this.#current;
  }

  get state() {
    return this.#state;
  }

  /** The ids of the views built so far, in building order. */
  get builtViews() {
    return [...this.#built];
  }

  /** Called after every switch (the mini player refreshes there). @param {() => void} fn */
  set onSwitch(fn) {
    this.#onSwitch = fn;
  }

  /** The context handed to a view's entry points. @param {string} id @returns {ViewContext} */
  contextOf(id) {
    return this.#context(id);
  }

  /** The handle a built view returned, if any. @param {string} id */
  handle(id) {
    return this.#handles.get(id);
  }

  /** The current language's title for an app, else its French title. */
  appTitle(id) {
    for (const feature of this.#features) {
      const title = guarded(`title of ${feature.name}`, () => feature.titleFor?.(id));
      if (title) return title;
    }
    return APP_TITLES[id];
  }

  /**
   * Shows an app at once; its view is built the first time and drawn, at once when it is loaded,
   * else once its chunk and libraries are (the returned promise settles then; it never rejects).
   * @param {string} id
   */
  switchApp(id) {
    if (!isAppId(id)) return Promise.resolve();
    this.#current = id;
    for (const button of document.querySelectorAll(".vone-nav-btn")) {
      const current = button.getAttribute("data-app") === id;
      button.classList.toggle("active", current);
      if (current) button.setAttribute("aria-current", "page");
      else button.removeAttribute("aria-current");
    }
    for (const section of document.querySelectorAll(".vone-view")) {
      section.classList.toggle("active", section.id === `view-${id}`);
    }
    // A long title is shortened with "…" by the style sheet; the tooltip keeps it whole.
    const title = document.getElementById("voneAppTitle");
    if (title) {
      title.textContent = this.appTitle(id) ?? "";
      title.title = title.textContent;
    }
    this.#onSwitch();
    return this.#show(id);
  }

  /** Redraws a view that is redrawn from state, when its app is the current one. */
  redrawIfCurrent(id) {
    if (id === this.#current) this.#render(id);
  }

  /** Builds a view again from scratch (the slides view after a presentation is opened). */
  rebuildView(id) {
    if (!isAppId(id)) return;
    if (this.#built.has(id)) {
      const handle = this.#handles.get(id);
      guarded(`closing ${id}`, () => handle?.destroy?.());
      this.#handles.delete(id);
      this.#built.delete(id);
      this.#section(id)?.replaceChildren();
    }
    return this.switchApp(id);
  }

  /** Switches to the toolbox, building it if needed, and opens one of its tabs. */
  async openInToolbox(tab) {
    await this.switchApp("toolbox");
    this.#handles.get("toolbox")?.openTab?.(tab);
  }

  /**
   * Switches to the mail view, building it if needed, and opens its compose window (the mail
   * view's handle `openCompose`) with the given recipient.
   * @param {{to?: string}} [options]
   */
  async composeMail(options = {}) {
    await this.switchApp("mail");
    return this.#callHandle("mail", "openCompose", options);
  }

  /** Reads a file through the back end and opens it by type. @param {string} path */
  async openPath(path) {
    const file = await this.#services.backend.readFileDirect(path);
    await this.openFileByType(file);
  }

  /**
   * Opens a file in the app that handles its type; a type that no app handles does nothing.
   * @param {FileReadResult} file
   */
  async openFileByType(file) {
    if (!file || typeof file !== "object") return;
    const { backend, base64ToText } = this.#services;
    const path = file.path;
    const name = String(file.name ?? "");
    switch (routeFor(name)) {
      case "docx":
        await this.switchApp("docs");
        return this.#callHandle("docs", "openDocxFile", path);
      case "xlsx":
        await this.switchApp("sheets");
        return this.#callHandle("sheets", "openXlsxPath", path);
      case "csv":
        await this.switchApp("sheets");
        return this.#callHandle("sheets", "openCsvText", name, base64ToText(file.base64));
      case "pptx": {
        // The slides view stores the deck it reads and is then rebuilt from it (ctx.rebuild).
        const open = (await this.#views.chunk("slides"))?.openPptxPath;
        if (typeof open !== "function") return this.switchApp("slides");
        return open(path, this.#context("slides"));
      }
      case "pdf":
        // The studio's input exists once its view is built, which the switch waits for.
        await this.switchApp("pdf");
        return this.#handOver("#psInput", [file], "application/pdf");
      case "image":
        await this.switchApp("photos");
        return this.#callHandle("photos", "openFile", file);
      case "video-project":
        await this.switchApp("videoeditor");
        return this.#callHandle("videoeditor", "openProjectPath", path);
      case "video":
        await this.switchApp("media");
        return this.#callHandle("media", "openMediaPath", path);
      case "audio":
        await this.switchApp("music");
        return this.#callHandle("music", "openAudioPath", path);
      case "text":
        await this.switchApp("docs");
        return this.#handOver("#odImportInput", [file], "text/plain");
      case "eml": {
        const switched = this.switchApp("mail");
        const message = await backend.mailOpenEml(path);
        await switched;
        (await this.#views.chunk("mail"))?.showMessage?.(message, this.#context("mail"));
        return this.redrawIfCurrent("mail");
      }
      case "ics":
        (await this.#views.chunk("calendar"))?.importCalendarText?.(base64ToText(file.base64), this.#context("calendar"));
        return this.switchApp("calendar");
      case "vcf":
        (await this.#views.chunk("contacts"))?.importVcardText?.(base64ToText(file.base64), this.#context("contacts"));
        return this.switchApp("contacts");
      case "protected":
        await this.switchApp("toolbox");
        return this.#callHandle("toolbox", "openTab", "crypto", path);
      default:
        return undefined;
    }
  }

  /**
   * The top bar's open button: one dialog, several files allowed. Several PDFs go to the PDF
   * studio together; every other file is read and opened in turn. A file that cannot be read is
   * skipped.
   */
  async openFromDialog() {
    const { backend } = this.#services;
    const paths = await backend.pickFile([OPEN_DIALOG_FILTER], true);
    if (paths.length === 0) return;
    const { pdfBatch, oneByOne } = planOpening(paths);
    if (pdfBatch.length > 0) {
      const reads = await Promise.allSettled(pdfBatch.map((path) => backend.readFileDirect(path)));
      const files = reads.filter((read) => read.status === "fulfilled").map((read) => read.value);
      await this.switchApp("pdf");
      this.#handOver("#psInput", files, "application/pdf");
    }
    for (const path of oneByOne) {
      try {
        await this.openFileByType(await backend.readFileDirect(path));
      } catch (error) {
        console.warn("opening a chosen file failed:", error);
      }
    }
  }

  /** Opens an app (the current one when none is given) in a new application window. */
  async openNewWindow(appId) {
    const app = appId || this.#current;
    const title = this.appTitle(app) || "Velmarix Suite";
    try {
      await this.#services.backend.openAppWindow(app, title);
    } catch (error) {
      this.#services.showToast(typeof error === "string" ? error : String(error?.message ?? error));
    }
  }

  #section(id) {
    return document.getElementById(`view-${id}`);
  }

  /** @returns {ViewContext} */
  #context(id) {
    let context = this.#contexts.get(id);
    if (!context) {
      const section = this.#section(id);
      const downloadBlob = APPS_WITH_SILENT_SAVE.includes(id)
        ? async (blob, name) => {
            await this.#services.downloadBlob(blob, name);
          }
        : this.#services.downloadBlob;
      context = Object.freeze({
        ...this.api,
        section,
        helpers: this.#services.helpersFor(section),
        downloadBlob,
        rebuild: () => this.rebuildView(id),
      });
      this.#contexts.set(id, context);
    }
    return context;
  }

  /** Builds the view once and draws it; waits for its chunk and libraries when they are not loaded. */
  #show(id) {
    if (this.#views.ready(id)) {
      this.#buildOnce(id);
      this.#render(id);
      return Promise.resolve();
    }
    let opening = this.#opening.get(id);
    if (!opening) {
      opening = this.#views.load(id).then(() => {
        this.#opening.delete(id);
        this.#buildOnce(id);
      });
      this.#opening.set(id, opening);
    }
    return opening.then(() => {
      if (this.#current === id) this.#render(id);
    });
  }

  #buildOnce(id) {
    if (this.#built.has(id)) return;
    // A view whose chunk failed to load is not marked built: a later switch loads it again and
    // builds it.
    const section = this.#section(id);
    const view = this.#views.loaded(id);
    if (!section || !view) return;
    // The flag is set before building, so a view that switches apps while it builds is never
    // built twice.
    this.#built.add(id);
    const build = view.build;
    if (typeof build !== "function") return;
    const handle = guarded(`building ${id}`, () => build(section, this.#context(id)));
    if (handle && typeof handle === "object") this.#handles.set(id, handle);
  }

  #render(id) {
    const render = this.#views.loaded(id)?.render;
    const section = this.#section(id);
    if (typeof render === "function" && section) guarded(`drawing ${id}`, () => render(section, this.#context(id)));
  }

  #callHandle(id, method, ...args) {
    const fn = this.#handles.get(id)?.[method];
    return typeof fn === "function" ? fn(...args) : undefined;
  }

  // Puts files into an editor module's file input and fires its change event, so that the module
  // handles them exactly like the user's own choice.
  #handOver(selector, files, type) {
    const input = document.querySelector(selector);
    if (!(input instanceof HTMLInputElement) || files.length === 0) return;
    const transfer = new DataTransfer();
    for (const file of files) {
      transfer.items.add(new File([this.#services.base64ToBytes(file.base64)], file.name, { type }));
    }
    input.files = transfer.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }
}

export { Shell };
