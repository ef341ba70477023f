// The toolbox: twelve PC tools behind a row of tabs. Each tool is drawn the first time its tab is
// chosen and again at every later choice; the photo-metadata and ID-photo modules are loaded and
// mounted once, when their tab is first chosen. Building the toolbox starts the clipboard watcher.
import "./toolbox.css";
import { el } from "../../services/dom.js";
import { ClipboardTool } from "./clipboard.js";
import { DiskTool } from "./disk.js";
import { DuplicatesTool } from "./duplicates.js";
import { HashTool, ProtectTool, ShredTool } from "./file-tools.js";
import { MonitorTool } from "./monitor.js";
import { QrTool } from "./qrcode.js";
import { RenameTool } from "./rename.js";
import { FIRST_TAB, TABS, isTabId } from "./toolbox-logic.js";
import { VaultTool } from "./vault.js";

/** The editor modules the frame mounts, by tab id (their names in services/libraries.js). */
const MODULES = Object.freeze({ exif: "exif-studio", idphoto: "id-photo-studio" });

class Toolbox {
  #ctx;
  #current = "";
  /** @type {Map<string, HTMLElement>} */
  #panes = new Map();
  /** @type {Map<string, HTMLButtonElement>} */
  #buttons = new Map();
  /** @type {Set<string>} */
  #mounted = new Set();
  /** @type {Record<string, {draw: (pane: HTMLElement) => unknown}>} */
  #tools;
  #protect;

  /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(section, ctx) {
    this.#ctx = ctx;
    const isShown = (id) => () => this.#current === id && ctx.currentApp() === "toolbox";
    const clipboard = new ClipboardTool(ctx, isShown("clip"));
    this.#protect = new ProtectTool(ctx);
    this.#tools = {
      sysmon: new MonitorTool(ctx, isShown("sysmon")),
      vault: new VaultTool(ctx, isShown("vault"), clipboard),
      crypto: this.#protect,
      dups: new DuplicatesTool(ctx),
      disk: new DiskTool(ctx, isShown("disk")),
      shred: new ShredTool(ctx),
      rename: new RenameTool(ctx, isShown("rename")),
      hash: new HashTool(ctx),
      clip: clipboard,
      qrcode: new QrTool(ctx),
    };
    const tabs = el("div", { class: "tb-tabs", role: "tablist", id: "tbTabs" });
    const panes = el("div", { class: "tb-panes" });
    for (const { id, label } of TABS) {
      const tab = /** @type {HTMLButtonElement} */ (el("button", { type: "button", class: "tb-tab", role: "tab", "data-tab": id }, label));
      tab.addEventListener("click", () => this.openTab(id));
      const pane = el("div", { class: "tb-pane", id: `tbPane-${id}`, role: "tabpanel", hidden: "" });
      this.#buttons.set(id, tab);
      this.#panes.set(id, pane);
      tabs.append(tab);
      panes.append(pane);
    }
    section.replaceChildren(el("div", { class: "tb-toolbox" }, tabs, panes));
    clipboard.start();
    this.openTab(FIRST_TAB);
  }

  /**
   * Shows a tab and draws its tool; for "crypto" a path becomes the protected-file tool's file.
   * @param {string} id
   * @param {string} [path]
   */
  openTab(id, path = undefined) {
    if (!isTabId(id)) return;
    if (id === "crypto" && typeof path === "string" && path) this.#protect.path = path;
    this.#current = id;
    for (const [tabId, tab] of this.#buttons) {
      const active = tabId === id;
      tab.classList.toggle("active", active);
      tab.setAttribute("aria-selected", String(active));
      this.#panes.get(tabId).hidden = !active;
    }
    const pane = this.#panes.get(id);
    if (id in MODULES) this.#mount(id, pane);
    else this.#tools[id]?.draw(pane);
  }

  /** The modules are mounted once, with the toolbox section's helpers; one that cannot be loaded
   * leaves its pane empty until the tab is chosen again. */
  #mount(id, pane) {
    if (this.#mounted.has(id)) return;
    this.#mounted.add(id);
    const helpers = this.#ctx.helpers;
    helpers.loadLibrary(MODULES[id]).then(
      (render) => {
        try {
          render(pane, helpers);
        } catch (error) {
          console.error(`${MODULES[id]}:`, error);
        }
      },
      (error) => {
        this.#mounted.delete(id);
        console.error(`${MODULES[id]}:`, error);
      },
    );
  }
}

/** The toolbox view, for the shell's view table. */
function createToolboxView() {
  return {
    /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
    build(section, ctx) {
      const toolbox = new Toolbox(section, ctx);
      return { openTab: (id, path) => toolbox.openTab(id, path) };
    },
  };
}

export { createToolboxView };
