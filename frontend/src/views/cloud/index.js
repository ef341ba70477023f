// The cloud view: the cloud-drive folders the desktop synchronises and the folders the user links,
// browsed as a simple file explorer; files open in the application's own screens, and a provider's
// web site opens in an embedded window. Linked folders are the store document "cloud_custom_folders".
import "./cloud.css";
import { button, el } from "../../services/dom.js";
import { rejectionText } from "../../services/bridge.js";
import { canGoUp, cloudSize, entryIcon, filterEntries, folderName, linkedFolders, parentPath } from "./cloud-logic.js";

const FOLDERS_KEY = "cloud_custom_folders";

class CloudView {
  #section;
  #ctx;
  /** @type {any[]} */
  #drives = [];
  /** @type {Array<{id: string, name: string, path: string}>} */
  #linked = [];
  #root = { path: "", name: "" };
  #listing = "";
  /** @type {any[]} */
  #entries = [];
  #filter = "";

  /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(section, ctx) {
    this.#section = section;
    this.#ctx = ctx;
  }

  async load() {
    const { backend } = this.#ctx;
    const [drives, linked] = await Promise.all([
      backend.cloudListDrives().catch(() => []),
      backend.storeGet(FOLDERS_KEY, []).catch(() => []),
    ]);
    this.#drives = Array.isArray(drives) ? drives : [];
    this.#linked = linkedFolders(linked);
    if (this.#listing) {
      this.draw();
      return;
    }
    const first = this.#drives.find((drive) => drive?.connected) ?? this.#linked[0];
    if (!first) {
      this.draw();
      return;
    }
    this.#open(String(first.path ?? ""), String(first.name ?? ""));
  }

  /** A drive or linked folder becomes the root and is browsed. */
  #open(path, name) {
    this.#root = { path, name: name || "Cloud" };
    this.#filter = "";
    return this.#browse(path);
  }

  async #browse(path) {
    this.#listing = path;
    try {
      const entries = await this.#ctx.backend.cloudListDir(path);
      this.#entries = Array.isArray(entries) ? entries : [];
    } catch (error) {
      this.#entries = [];
      this.#ctx.showToast(rejectionText(error));
    }
    this.draw();
  }

  #save() {
    return this.#ctx.backend.storeSet(FOLDERS_KEY, this.#linked).catch(() => {});
  }

  async #link() {
    const path = await this.#ctx.backend.pickFolder().catch(() => null);
    if (!path) return;
    const name = folderName(path);
    this.#linked = [...this.#linked, { id: `cf_${Date.now()}`, name, path }];
    await this.#save();
    this.#ctx.showToast(`Dossier « ${name} » lié à Mes Clouds !`);
    await this.#open(path, name);
  }

  async #web(drive) {
    const url = String(drive?.webUrl ?? "");
    if (!url) return;
    try {
      await this.#ctx.backend.cloudOpenEmbedded(String(drive.id || "cloud"), String(drive.name || "Cloud"), url);
    } catch (error) {
      this.#ctx.showToast(`Erreur ouverture Cloud : ${rejectionText(error)}`);
    }
  }

  draw() {
    this.#section.replaceChildren(el("div", { class: "cl-view" }, this.#side(), this.#main()));
  }

  #side() {
    const rootKey = this.#listing ? this.#root.path : null;
    const drives = this.#drives.map((drive) => {
      const name = String(drive?.name ?? "");
      const web = button("🪟", { class: "vone-btn cl-web", title: `Ouvrir ${name} dans une fenêtre intégrée Velmarix Suite` }, () => this.#web(drive));
      const actions = drive?.connected
        ? [button("📂 Parcourir", { class: "vone-btn cl-browse" }, () => this.#open(String(drive.path ?? ""), name)), web]
        : [button("☁️ Ouvrir dans Velmarix", { class: "vone-btn cl-open-web" }, () => this.#web(drive)), web];
      const current = drive?.connected && rootKey !== null && drive.path === rootKey;
      return el("div", { class: `cl-box${current ? " current" : ""}`, "data-id": String(drive?.id ?? "") },
        el("div", { class: "cl-box-head" },
          el("span", { class: "cl-box-name" }, `${String(drive?.icon ?? "")} ${name}`),
          el("span", { class: drive?.connected ? "cl-state on" : "cl-state" }, drive?.connected ? "● Connecté" : "Web")),
        el("div", { class: "cl-actions" }, ...actions));
    });
    const linked = this.#linked.map((folder) => {
      const open = el("button", { type: "button", class: "cl-linked-name", title: folder.path }, `☁️ ${String(folder.name ?? "")}`);
      open.addEventListener("click", () => this.#open(folder.path, String(folder.name ?? "")));
      return el("div", { class: `cl-box cl-linked${rootKey !== null && folder.path === rootKey ? " current" : ""}` },
        open,
        button("✕", { class: "vone-btn cl-unlink", title: "Retirer" }, async () => {
          this.#linked = this.#linked.filter((other) => other.id !== folder.id);
          await this.#save();
          this.draw();
        }));
    });
    return el("aside", { class: "vone-card cl-side" },
      el("div", { class: "cl-head" },
        el("h3", { class: "vone-card-title" }, "☁️ Mes Clouds"),
        button("🔄", { id: "clRefresh", title: "Actualiser" }, () => this.load())),
      el("p", { class: "cl-muted" }, "Accédez directement à vos dossiers synchronisés OneDrive, Google Drive, Dropbox, iCloud, Nextcloud ou tout autre cloud."),
      el("div", { class: "cl-boxes", id: "clDrives" }, ...drives, ...linked),
      button("+ Lier un dossier Cloud / Réseau", { id: "clLink" }, () => this.#link()));
  }

  #main() {
    if (!this.#listing) {
      return el("section", { class: "vone-card cl-main cl-empty", id: "clMain" },
        el("h3", { class: "vone-card-title" }, "Vos fichiers Cloud au même endroit"),
        el("p", { class: "cl-muted" }, "Si vous utilisez OneDrive, Google Drive, Dropbox ou iCloud sur ce PC, ils apparaissent à gauche. Vous pouvez aussi lier n’importe quel dossier synchronisé ou ouvrir leur site web en 1 clic."),
        button("+ Lier un dossier Cloud", { id: "clLinkEmpty", class: "vone-btn vone-btn-primary" }, () => this.#link()));
    }
    const filter = /** @type {HTMLInputElement} */ (el("input", { type: "search", class: "vone-input cl-filter", id: "clFilter", placeholder: "🔍 Filtrer…" }));
    filter.value = this.#filter;
    filter.addEventListener("input", () => {
      this.#filter = filter.value;
      this.draw();
      const again = /** @type {HTMLInputElement|null} */ (this.#section.querySelector("#clFilter"));
      again?.focus();
      again?.setSelectionRange(again.value.length, again.value.length);
    });
    const shown = filterEntries(this.#entries, this.#filter);
    const rows = shown.map((entry) => {
      const row = el("button", { type: "button", class: "cl-row", "data-path": String(entry?.path ?? "") },
        el("span", { class: "cl-icon" }, entryIcon(entry)),
        el(entry?.isDir ? "strong" : "span", { class: "cl-name" }, String(entry?.name ?? "")),
        el("span", { class: "cl-size" }, cloudSize(entry?.size)),
        el("span", { class: "cl-date" }, String(entry?.modified ?? "")));
      row.addEventListener("click", () => {
        const path = String(entry?.path ?? "");
        if (entry?.isDir) {
          this.#filter = "";
          this.#browse(path);
        } else {
          Promise.resolve(this.#ctx.openPath(path)).catch((error) => this.#ctx.showToast(rejectionText(error)));
        }
      });
      return row;
    });
    return el("section", { class: "vone-card cl-main", id: "clMain" },
      el("div", { class: "cl-head" },
        canGoUp(this.#listing, this.#root.path)
          ? button("⬆ Retour", { id: "clUp" }, () => this.#browse(parentPath(this.#listing))) : null,
        el("h3", { class: "vone-card-title cl-root", id: "clRootName" }, this.#root.name),
        filter,
        button("📁 Dossier", { id: "clShowFolder", title: "Ouvrir dans l’explorateur de fichiers" },
          () => this.#ctx.backend.showItemInFolder(this.#listing).catch(() => {}))),
      el("code", { class: "cl-path", id: "clPath" }, this.#listing),
      el("div", { class: "cl-rows", id: "clRows" },
        ...(rows.length > 0 ? rows : [el("p", { class: "cl-muted" }, "Ce dossier est vide.")])));
  }
}

/** The cloud view, for the shell's view table. */
function createCloudView() {
  return {
    /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
    build(section, ctx) {
      const view = new CloudView(section, ctx);
      view.draw();
      view.load();
    },
  };
}

export { createCloudView };
