// The disk-space radar: what takes room in a folder, by type, by subfolder and by file, with a
// drill-down into subfolders and the trash for a large file.
import { el } from "../../services/dom.js";
import { rejectionText } from "../../services/bridge.js";
import { button, staticHtml, toolCard } from "./tool-ui.js";
import { toolboxSize } from "./toolbox-logic.js";

const CATEGORY_COLOURS = ["#2563eb", "#7c3aed", "#06b6d4", "#10b981", "#f59e0b", "#ec4899", "#64748b"];
const FR_COUNT = new Intl.NumberFormat("fr-FR");

/** @param {number} pct @param {string} colour */
function shareBar(pct, colour) {
  const fill = el("span", { class: "tb-bar-fill" });
  fill.style.width = `${Math.max(2, Math.min(100, pct))}%`;
  fill.style.background = colour;
  return el("span", { class: "tb-bar" }, fill);
}

class DiskTool {
  #ctx;
  #isCurrent;
  /** @type {HTMLElement|null} */
  #pane = null;
  /** @type {any} */
  #report = null;
  #busy = false;

  /**
   * @param {import("../../shell/shell.js").ViewContext} ctx
   * @param {() => boolean} isCurrent whether the radar tab is the one on screen
   */
  constructor(ctx, isCurrent) {
    this.#ctx = ctx;
    this.#isCurrent = isCurrent;
  }

  /** @param {HTMLElement} pane */
  draw(pane) {
    this.#pane = pane;
    const { backend } = this.#ctx;
    const documents = button("📄 Documents", { id: "tbDiskDocs" }, async () => {
      const info = await backend.getSystemInfo().catch(() => null);
      if (typeof info?.documentsDir === "string" && info.documentsDir) this.analyse(info.documentsDir);
    });
    const choose = button("📂 Analyser un dossier…", { id: "tbDiskPick", class: "vone-btn vone-btn-primary" }, async () => {
      const folder = await backend.pickFolder().catch(() => null);
      if (folder) this.analyse(folder);
    });
    let body;
    if (this.#busy) body = el("p", { class: "tb-muted", id: "tbDiskBody" }, "⏳ Analyse en cours des fichiers et sous-dossiers…");
    else if (this.#report) body = this.#reportView(this.#report);
    else body = staticHtml("p", "tb-muted", "Cliquez sur <strong>📂 Analyser un dossier…</strong> (Téléchargements, Vidéos, Disque D:\\) pour repérer les dossiers et fichiers les plus lourds.");
    pane.replaceChildren(toolCard("💾 Radar d’Espace Disque Ultra-Rapide",
      "Visualisez instantanément quels dossiers, vidéos ou gros fichiers prennent de la place sur votre disque.",
      el("div", { class: "tb-actions" }, documents, choose),
      body));
  }

  #redraw() {
    if (this.#pane && this.#isCurrent()) this.draw(this.#pane);
  }

  /** @param {string} folder */
  async analyse(folder) {
    this.#busy = true;
    this.#redraw();
    try {
      this.#report = await this.#ctx.backend.analyzeDiskSpace(folder);
    } catch (error) {
      this.#ctx.showToast(`Erreur d’analyse : ${rejectionText(error)}`);
    } finally {
      this.#busy = false;
    }
    this.#redraw();
  }

  #reportView(report) {
    const { backend, showToast } = this.#ctx;
    const list = (value) => (Array.isArray(value) ? value : []);
    const current = String(report.folderPath ?? "");
    const categories = list(report.byCategory).map((c, i) => el("div", { class: "tb-disk-cat" },
      el("div", { class: "tb-disk-line" },
        el("span", {}, `${String(c.category ?? "")} (${FR_COUNT.format(Number(c.count) || 0)})`),
        el("span", { class: "tb-muted" }, `${toolboxSize(c.bytes)} (${(Number(c.pct) || 0).toFixed(1)} %)`)),
      shareBar(Number(c.pct) || 0, CATEGORY_COLOURS[i % CATEGORY_COLOURS.length])));
    const folders = list(report.topSubfolders).map((f) => {
      const path = String(f.path ?? "");
      return button(`📂 ${String(f.name ?? "")} — ${toolboxSize(f.bytes)} (${Math.round(Number(f.pct) || 0)}%)`,
        { class: "vone-btn tb-disk-folder", title: path }, () => {
          if (path && path !== current) this.analyse(path);
        });
    });
    const files = list(report.largestFiles).map((f) => {
      const path = String(f.path ?? "");
      return el("div", { class: "tb-disk-file" },
        el("div", { class: "tb-disk-file-main" },
          el("strong", { title: path }, String(f.name ?? "")),
          el("span", { class: "tb-muted" }, path)),
        el("span", { class: "tb-num" }, toolboxSize(f.bytes)),
        el("div", { class: "tb-actions" },
          button("📂", { class: "vone-btn tb-disk-show", title: "Ouvrir l’emplacement" }, () => backend.showItemInFolder(path).catch(() => {})),
          button("🗑", { class: "vone-btn tb-disk-trash", title: "Mettre à la Corbeille" }, async () => {
            if (!(await window.confirm(`Envoyer ce fichier dans la Corbeille Windows ?\n${path}`))) return;
            try {
              await backend.trashItem(path);
            } catch {
              return;
            }
            showToast("Fichier envoyé dans la Corbeille.");
            this.analyse(current);
          })));
    });
    return el("div", { class: "tb-disk-report", id: "tbDiskBody" },
      el("div", { class: "tb-card-head" },
        el("div", {},
          el("strong", { class: "tb-disk-path", id: "tbDiskPath" }, `📁 ${current}`),
          el("p", { class: "tb-muted" }, `${FR_COUNT.format(Number(report.fileCount) || 0)} fichiers • ${FR_COUNT.format(Number(report.dirCount) || 0)} dossiers • ${Number(report.elapsedMs) || 0} ms`)),
        el("span", { class: "tb-mon-big", id: "tbDiskTotal" }, toolboxSize(report.totalBytes))),
      el("h4", { class: "tb-subtitle" }, "📊 Répartition par type"),
      el("div", { class: "tb-disk-cats" }, ...categories),
      el("h4", { class: "tb-subtitle" }, "📁 Sous-dossiers les plus lourds (cliquer pour explorer)"),
      el("div", { class: "tb-actions", id: "tbDiskFolders" }, ...folders),
      el("h4", { class: "tb-subtitle" }, `🐘 Top ${files.length} fichiers les plus volumineux`),
      el("div", { class: "tb-disk-files", id: "tbDiskFiles" }, ...files));
  }
}

export { DiskTool };
