// Bulk rename: a folder's files, a preview of their new names, and the renames that change a name.
import { el } from "../../services/dom.js";
import { button, field, input, toolCard } from "./tool-ui.js";
import { PREVIEW_ROWS, changedOperations, previewRenames, renameToasts } from "./rename-logic.js";

// The second toast, about failures, waits until the first one has been read.
const SECOND_TOAST_MS = 2000;

class RenameTool {
  #ctx;
  #isCurrent;
  /** @type {HTMLElement|null} */
  #pane = null;
  #folder = "";
  /** @type {Array<{path: string, name: string}>} */
  #files = [];

  /**
   * @param {import("../../shell/shell.js").ViewContext} ctx
   * @param {() => boolean} isCurrent whether the rename tab is the one on screen
   */
  constructor(ctx, isCurrent) {
    this.#ctx = ctx;
    this.#isCurrent = isCurrent;
  }

  async #list(folder) {
    try {
      const files = await this.#ctx.backend.listFolderRename(folder, "");
      this.#folder = folder;
      this.#files = Array.isArray(files) ? files : [];
    } catch {
      return;
    }
    if (this.#pane && this.#isCurrent()) this.draw(this.#pane);
  }

  /** The fields start empty at every drawing. @param {HTMLElement} pane */
  draw(pane) {
    this.#pane = pane;
    const { backend, showToast } = this.#ctx;
    const prefix = input({ id: "tbRenPrefix", placeholder: "Ex : Vacances_" });
    const suffix = input({ id: "tbRenSuffix", placeholder: "Ex : _2026" });
    const find = input({ id: "tbRenFind" });
    const replace = input({ id: "tbRenReplace" });
    const numbering = /** @type {HTMLInputElement} */ (el("input", { type: "checkbox", id: "tbRenNumber" }));
    const rule = () => ({ prefix: prefix.value, suffix: suffix.value, find: find.value, replace: replace.value, numbering: numbering.checked });
    const preview = el("div", { class: "tb-table-wrap", id: "tbRenPreview" });
    const showPreview = () => {
      if (this.#files.length === 0) {
        preview.replaceChildren(el("p", { class: "tb-muted" }, "Choisissez un dossier pour voir l’aperçu avant renommage."));
        return;
      }
      const rows = previewRenames(this.#files.slice(0, PREVIEW_ROWS), rule());
      preview.replaceChildren(el("table", { class: "tb-table" },
        el("thead", {}, el("tr", {}, el("th", {}, "Nom actuel"), el("th", {}, "Nouveau nom"))),
        el("tbody", {}, ...rows.map((row) => el("tr", {}, el("td", {}, row.oldName), el("td", { class: "tb-ren-new" }, row.newName))))));
    };
    for (const control of [prefix, suffix, find, replace]) control.addEventListener("input", showPreview);
    numbering.addEventListener("change", showPreview);
    const choose = button("📂 Choisir un dossier", { id: "tbRenPick" }, async () => {
      const folder = await backend.pickFolder().catch(() => null);
      if (folder) await this.#list(folder);
    });
    const apply = button("✅ Appliquer les nouveaux noms", { id: "tbRenApply", class: "vone-btn vone-btn-primary" }, async () => {
      const operations = changedOperations(previewRenames(this.#files, rule()));
      if (operations.length === 0) return;
      if (!(await window.confirm(`Renommer ${operations.length} fichier(s) ?`))) return;
      apply.disabled = true;
      let results;
      try {
        results = await backend.executeRename(operations);
      } catch {
        apply.disabled = false;
        return;
      }
      const [done, failed] = renameToasts(results, operations.length);
      showToast(done);
      if (failed) setTimeout(() => showToast(failed), SECOND_TOAST_MS);
      await this.#list(this.#folder);
    });
    showPreview();
    pane.replaceChildren(toolCard("🏷️ Renommer plusieurs fichiers en une fois", "",
      el("div", { class: "tb-actions" }, choose,
        el("span", { class: "tb-muted", id: "tbRenFolder" }, this.#folder ? `Dossier choisi : ${this.#folder}` : "Aucun dossier sélectionné.")),
      el("div", { class: "tb-grid" },
        field("Ajouter au début", prefix), field("Ajouter à la fin", suffix),
        field("Texte à remplacer", find), field("Nouveau texte", replace)),
      el("label", { class: "tb-check" }, numbering, "Numéroter automatiquement (001, 002…)"),
      apply,
      preview));
  }
}

export { RenameTool };
