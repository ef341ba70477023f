// The duplicate finder: groups of identical files in a folder, the first kept as the original,
// the doubles sent to the trash one by one.
import { el } from "../../services/dom.js";
import { button, toolCard, whileBusy } from "./tool-ui.js";
import { toolboxSize } from "./toolbox-logic.js";

const LISTED_GROUPS = 60;

class DuplicatesTool {
  #ctx;
  /** @type {any} */
  #report = null;

  /** @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(ctx) {
    this.#ctx = ctx;
  }

  /** @param {HTMLElement} pane */
  draw(pane) {
    const { backend } = this.#ctx;
    const recursive = /** @type {HTMLInputElement} */ (el("input", { type: "checkbox", id: "tbDupsRecursive" }));
    recursive.checked = true;
    const body = el("div", { class: "tb-dups-body", id: "tbDupsBody" },
      this.#report ? this.#reportView(this.#report) : el("p", { class: "tb-muted" }, "Choisissez par exemple votre dossier Téléchargements ou Images."));
    const choose = button("📂 Choisir un dossier à analyser", { id: "tbDupsPick", class: "vone-btn vone-btn-primary" }, () => whileBusy(choose, async () => {
      const folder = await backend.pickFolder().catch(() => null);
      if (!folder) return;
      body.replaceChildren(el("p", { class: "tb-muted" }, "⏳ Recherche des doublons en cours…"));
      try {
        this.#report = await backend.scanDuplicates(folder, recursive.checked);
      } catch {
        return;
      }
      body.replaceChildren(this.#reportView(this.#report));
    }));
    pane.replaceChildren(toolCard("👯 Trouver et nettoyer les fichiers en double",
      "Repère les photos ou documents copiés plusieurs fois pour libérer de la place. Les copies supprimées vont dans la Corbeille Windows.",
      el("div", { class: "tb-actions" }, el("label", { class: "tb-check" }, recursive, "Inclure les sous-dossiers"), choose),
      body));
  }

  #reportView(report) {
    const groups = Array.isArray(report?.groups) ? report.groups : [];
    const scanned = Number(report?.scannedFiles) || 0;
    if (groups.length === 0) return el("p", { class: "tb-status tb-status-ok" }, `✅ Aucun fichier en double trouvé (${scanned} fichiers vérifiés) !`);
    return el("div", { class: "tb-dups-report" },
      el("p", { id: "tbDupsSummary" },
        el("strong", {}, `${groups.length} groupe(s) de doublons`),
        ` sur ${scanned} fichiers — Espace récupérable : `,
        el("strong", {}, toolboxSize(report.reclaimableBytes))),
      ...groups.slice(0, LISTED_GROUPS).map((group) => this.#group(group)));
  }

  #group(group) {
    const files = Array.isArray(group?.files) ? group.files : [];
    return el("div", { class: "tb-dups-group" },
      el("div", { class: "tb-muted" }, `${files.length} copies identiques • ${toolboxSize(group.size)}`),
      ...files.map((file, index) => {
        const path = String(file?.path ?? "");
        const row = el("div", { class: "tb-dups-file", "data-path": path },
          el("span", { class: "tb-dups-path" }, `${index === 0 ? "🟢 [Original] " : "🟠 [Double] "}${path}`));
        row.append(button("🗑 Corbeille", { class: "vone-btn tb-dups-trash" }, async () => {
          if (!(await window.confirm(`Mettre ce fichier dans la Corbeille Windows ?\n${path}`))) return;
          try {
            await this.#ctx.backend.trashItem(path);
          } catch {
            return;
          }
          this.#ctx.showToast("Fichier envoyé dans la Corbeille.");
          // The kept report forgets the file too, so that a later drawing does not list it again.
          group.files = group.files.filter((other) => other !== file);
          row.remove();
        }));
        return row;
      }));
  }
}

export { DuplicatesTool };
