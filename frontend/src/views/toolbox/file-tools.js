// The three file tools of the security tabs: password protection of a file, the shredder and the
// file check by digests.
import { el } from "../../services/dom.js";
import { rejectionText } from "../../services/bridge.js";
import { button, field, input, staticHtml, toolCard, whileBusy } from "./tool-ui.js";
import { matchingAlgorithm, protectedPathFor, restoredPathFor } from "./file-tools-logic.js";
import { toolboxSize } from "./toolbox-logic.js";

const PROTECTED_FILTER = Object.freeze({ name: "Fichier protégé Velmarix", extensions: Object.freeze(["voneenc"]) });

/** The first path a file dialog gave, or "" when it was cancelled. */
async function pickOneFile(backend) {
  const paths = await backend.pickFile([]).catch(() => []);
  return typeof paths?.[0] === "string" ? paths[0] : "";
}

/** A status line; failures and successes use the shared colours. @param {string} id */
function statusLine(id) {
  return el("p", { class: "tb-status", id, role: "status" });
}

function setStatus(line, text, kind = "") {
  line.textContent = text;
  line.className = `tb-status${kind ? ` tb-status-${kind}` : ""}`;
}

class ProtectTool {
  #ctx;
  #path = "";

  /** @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(ctx) {
    this.#ctx = ctx;
  }

  /** The shell opens a protected file here. @param {string} path */
  set path(path) {
    this.#path = String(path ?? "");
  }

  /** @param {HTMLElement} pane */
  draw(pane) {
    const { backend, showToast } = this.#ctx;
    const file = input({ id: "tbCryptoFile", readonly: "", placeholder: "Choisissez un fichier sur votre ordinateur…" });
    file.value = this.#path;
    const choose = button("📂 Choisir un fichier", { id: "tbCryptoPick" }, async () => {
      const path = await pickOneFile(backend);
      if (!path) return;
      this.#path = path;
      file.value = path;
    });
    const password = input({ id: "tbCryptoPassword", type: "password", autocomplete: "off" });
    const reveal = button("👁 Afficher", { id: "tbCryptoReveal" }, () => {
      password.type = password.type === "password" ? "text" : "password";
    });
    const status = statusLine("tbCryptoStatus");
    const lock = button("🔒 Verrouiller ce fichier", { id: "tbCryptoLock", class: "vone-btn vone-btn-primary" }, () => whileBusy(lock, async () => {
      if (!this.#path || password.value.length < 4) {
        showToast("Choisissez un fichier et un mot de passe d’au moins 4 caractères.");
        return;
      }
      const target = await backend.saveFilePath(protectedPathFor(this.#path), [PROTECTED_FILTER]);
      if (!target) return;
      try {
        const size = await backend.encryptDiskFile(this.#path, target, password.value);
        setStatus(status, `✅ Fichier verrouillé et enregistré (${toolboxSize(size)}).`, "ok");
        showToast("Fichier protégé avec succès !");
      } catch (error) {
        setStatus(status, `❌ ${rejectionText(error)}`, "error");
      }
    }));
    const unlock = button("🔓 Déverrouiller ce fichier", { id: "tbCryptoUnlock" }, () => whileBusy(unlock, async () => {
      if (!this.#path || !password.value) {
        showToast("Sélectionnez le fichier protégé et entrez votre mot de passe.");
        return;
      }
      const target = await backend.saveFilePath(restoredPathFor(this.#path));
      if (!target) return;
      try {
        const size = await backend.decryptDiskFile(this.#path, target, password.value);
        setStatus(status, `✅ Fichier déverrouillé (${toolboxSize(size)}).`, "ok");
        showToast("Fichier restauré avec succès !");
      } catch (error) {
        setStatus(status, `❌ ${rejectionText(error)}`, "error");
      }
    }));
    pane.replaceChildren(toolCard("🛡️ Verrouiller ou déverrouiller un fichier par mot de passe",
      "Protégez un document personnel (impôts, facture, photos privées…) avec un mot de passe avant de le stocker ou de l’envoyer.",
      el("div", { class: "tb-row" }, file, choose),
      field("Mot de passe de protection", el("div", { class: "tb-row" }, password, reveal)),
      el("div", { class: "tb-actions" }, lock, unlock),
      status));
  }
}

class ShredTool {
  #ctx;
  #path = "";

  /** @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(ctx) {
    this.#ctx = ctx;
  }

  /** @param {HTMLElement} pane */
  draw(pane) {
    const { backend, showToast } = this.#ctx;
    const file = input({ id: "tbShredFile", readonly: "", placeholder: "Sélectionnez le fichier sensible à détruire définitivement…" });
    file.value = this.#path;
    const box = /** @type {HTMLInputElement} */ (el("input", { type: "checkbox", id: "tbShredAgree" }));
    const status = statusLine("tbShredStatus");
    const shred = button("🔥 Broyer définitivement (3 passes)", { id: "tbShredGo", class: "vone-btn tb-btn-danger" });
    let running = false;
    const gate = () => {
      shred.disabled = running || !box.checked || !this.#path;
    };
    const choose = button("📂 Choisir un fichier", { id: "tbShredPick" }, async () => {
      const path = await pickOneFile(backend);
      if (!path) return;
      this.#path = path;
      file.value = path;
      gate();
    });
    box.addEventListener("change", gate);
    shred.addEventListener("click", async () => {
      const path = this.#path;
      if (!path || !box.checked || running) return;
      if (!(await window.confirm(`DERNIÈRE CONFIRMATION : détruire irréversiblement « ${path} » ?`))) return;
      running = true;
      gate();
      setStatus(status, "⏳ Écrasement 3 passes en cours…");
      try {
        await backend.shredFileSecure(path);
        setStatus(status, "✅ Fichier broyé et détruit irréversiblement (3 passes).", "ok");
        showToast("🔥 Fichier détruit définitivement !");
        this.#path = "";
        file.value = "";
        box.checked = false;
      } catch (error) {
        setStatus(status, `❌ ${rejectionText(error)}`, "error");
      } finally {
        running = false;
        gate();
      }
    });
    gate();
    pane.replaceChildren(toolCard("🔥 Broyeur Cryptographique de Fichiers (Effacement 3 passes)",
      staticHtml("p", "tb-lead", "Une suppression classique laisse le fichier récupérable sur le disque. Le broyeur Velmarix réécrit <strong>3 fois</strong> l’intégralité du fichier (zéros, uns, puis octets aléatoires cryptographiques) avant de le détruire — <strong>action irréversible</strong>."),
      el("div", { class: "tb-row" }, file, choose),
      el("label", { class: "tb-check" }, box, "Je comprends que ce fichier sera détruit définitivement et ne pourra jamais être récupéré (ni dans la Corbeille)."),
      shred,
      status));
  }
}

class HashTool {
  #ctx;

  /** @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(ctx) {
    this.#ctx = ctx;
  }

  /** The check starts empty at every drawing. @param {HTMLElement} pane */
  draw(pane) {
    const { backend, showToast } = this.#ctx;
    /** @type {{name?: string, size?: number, hashes?: Record<string,string>}|null} */
    let report = null;
    const expected = input({ id: "tbHashExpected", placeholder: "Coller ici le code de vérification (facultatif)…" });
    const verdict = el("p", { class: "tb-verdict", id: "tbHashVerdict" });
    const result = el("div", { class: "tb-hash-result", id: "tbHashResult" }, el("p", { class: "tb-empty" }, "Aucun fichier vérifié."));
    const compare = () => {
      const algorithm = report ? matchingAlgorithm(report.hashes ?? {}, expected.value) : "";
      if (!report || algorithm === "") setStatus(verdict, "");
      else if (algorithm === null) setStatus(verdict, "❌ CODE DIFFÉRENT", "error");
      else setStatus(verdict, `✅ FICHIER AUTHENTIQUE (${algorithm.toUpperCase()})`, "ok");
    };
    expected.addEventListener("input", compare);
    const choose = button("📂 Choisir un fichier", { id: "tbHashPick", class: "vone-btn vone-btn-primary" }, () => whileBusy(choose, async () => {
      const path = await pickOneFile(backend);
      if (!path) return;
      result.replaceChildren(el("p", { class: "tb-muted" }, "⏳ Vérification en cours…"));
      try {
        report = await backend.hashDiskFile(path);
      } catch {
        return;
      }
      const hashes = report?.hashes && typeof report.hashes === "object" ? report.hashes : {};
      result.replaceChildren(
        el("p", {}, el("strong", {}, String(report?.name ?? "")), ` • ${toolboxSize(report?.size)}`),
        ...Object.entries(hashes).map(([algorithm, digest]) => el("div", { class: "tb-hash-row", "data-algorithm": algorithm },
          el("span", { class: "tb-hash-name" }, algorithm.toUpperCase()),
          el("code", { class: "tb-hash-digest" }, String(digest)),
          button("Copier", { class: "vone-btn" }, async () => {
            await backend.copyText(String(digest)).catch(() => {});
            showToast("Copié !");
          }))));
      compare();
    }));
    pane.replaceChildren(toolCard("🔎 Vérifier l’authenticité d’un fichier",
      "Permet de vérifier qu’un fichier téléchargé n’a pas été modifié en comparant son empreinte numérique.",
      el("div", { class: "tb-row" }, choose, expected),
      verdict,
      result));
  }
}

export { HashTool, ProtectTool, ShredTool };
