// The password vault: locked behind the system authenticator or a master PIN, it lists, audits,
// shows for 10 seconds and copies the saved passwords, and locks itself after 3 minutes without
// a vault action.
import { el } from "../../services/dom.js";
import { rejectionText } from "../../services/bridge.js";
import { button, field, input, staticHtml } from "./tool-ui.js";
import { auditPasswords, filterEntries, generatePassword, healthColour, healthText } from "./vault-logic.js";

const AUTO_LOCK_MS = 180_000;
const REVEAL_MS = 10_000;
const CATEGORIES = ["Site Web", "Messagerie", "Banque", "Administration", "Wi-Fi", "Autre"];
const AUTH_REASON = "Déverrouiller votre coffre de mots de passe Velmarix Suite";

class VaultTool {
  #ctx;
  #isCurrent;
  #clipboard;
  /** @type {HTMLElement|null} */
  #pane = null;
  #unlocked = false;
  #shownId = "";
  #search = "";
  #lockTimer = 0;
  #revealTimer = 0;

  /**
   * @param {import("../../shell/shell.js").ViewContext} ctx
   * @param {() => boolean} isCurrent whether the vault tab is the one on screen
   * @param {{markSeen: (text: string) => void}} clipboard the toolbox's clipboard watcher
   */
  constructor(ctx, isCurrent, clipboard) {
    this.#ctx = ctx;
    this.#isCurrent = isCurrent;
    this.#clipboard = clipboard;
  }

  /** @param {HTMLElement} pane */
  draw(pane) {
    this.#pane = pane;
    if (this.#unlocked) return this.#drawOpen();
    return this.#drawLocked();
  }

  #redrawIfShown() {
    if (this.#pane && this.#isCurrent()) this.draw(this.#pane);
  }

  // -- locked ------------------------------------------------------------------------------------
  async #drawLocked() {
    const backend = this.#ctx.backend;
    const hasPin = await backend.vaultHasPin().then((value) => value === true, () => false);
    if (this.#unlocked || !this.#pane) return;
    const pin = input({ type: "password", id: "tbVaultPin", placeholder: hasPin ? "Code PIN maître…" : "Choisir un nouveau code PIN…", autocomplete: "off" });
    const pinButton = button(hasPin ? "Déverrouiller" : "Créer PIN & Ouvrir", { id: "tbVaultPinBtn", class: "vone-btn vone-btn-primary" });
    const submit = () => this.#unlockWithPin(pin, hasPin, pinButton);
    pinButton.addEventListener("click", submit);
    pin.addEventListener("keydown", (event) => {
      if (event.key === "Enter") submit();
    });
    const hello = button("🔐 Déverrouiller avec Windows Hello (PIN / Empreinte / Visage)", { id: "tbVaultHello", class: "vone-btn vone-btn-primary" },
      () => this.#unlockWithSystem(pin));
    this.#pane.replaceChildren(el("section", { class: "vone-card tb-card tb-vault-locked" },
      el("h3", { class: "vone-card-title tb-title" }, "Coffre de mots de passe verrouillé"),
      staticHtml("p", "tb-lead", "Pour protéger vos accès, l’affichage et la copie des mots de passe demandent votre authentification <strong>Windows Hello</strong> (Empreinte, Visage, Code PIN ou Mot de passe Windows) ou votre code PIN maître."),
      hello,
      el("p", { class: "tb-lead", id: "tbVaultPinLine" }, hasPin ? "Ou entrez votre code PIN maître Velmarix :" : "Pas de Windows Hello ? Définissez un code PIN maître (4+ caractères) :"),
      el("div", { class: "tb-row" }, pin, pinButton),
    ));
  }

  async #unlockWithSystem(pin) {
    const toast = this.#ctx.showToast;
    try {
      if (await this.#ctx.backend.vaultAuthenticate(AUTH_REASON)) {
        toast("🔓 Coffre déverrouillé !");
        this.#unlock();
      } else {
        toast("Authentification annulée ou refusée.");
      }
    } catch (error) {
      const text = rejectionText(error);
      if (text.includes("HELLO_NOT_CONFIGURED")) {
        toast("Windows Hello n’est pas configuré sur cet ordinateur : utilisez le code PIN maître ci-dessous.");
        pin.focus();
      } else {
        toast(`Impossible de vérifier Windows Hello : ${text}`);
      }
    }
  }

  async #unlockWithPin(pinInput, hasPin, pinButton) {
    const pin = pinInput.value.trim();
    const { backend, showToast } = this.#ctx;
    if (pin.length < 4) {
      showToast("Entrez au moins 4 caractères.");
      return;
    }
    pinButton.disabled = true;
    try {
      if (hasPin && !(await backend.vaultVerifyPin(pin))) {
        showToast("❌ Code PIN incorrect.");
        return;
      }
      if (!hasPin) {
        await backend.vaultSetPin(pin);
        showToast("🔐 Code PIN maître enregistré !");
      }
      this.#unlock();
    } catch (error) {
      showToast(rejectionText(error));
    } finally {
      pinButton.disabled = false;
    }
  }

  #unlock() {
    this.#unlocked = true;
    this.#redrawIfShown();
  }

  // -- locking -----------------------------------------------------------------------------------
  /** Every vault action restarts the 3-minute count. */
  #touch() {
    clearTimeout(this.#lockTimer);
    if (!this.#unlocked) return;
    this.#lockTimer = setTimeout(() => {
      this.#lock();
      this.#ctx.showToast("🔒 Coffre de mots de passe verrouillé automatiquement (inactivité).");
    }, AUTO_LOCK_MS);
  }

  #lock() {
    clearTimeout(this.#lockTimer);
    clearTimeout(this.#revealTimer);
    this.#unlocked = false;
    this.#shownId = "";
    this.#redrawIfShown();
  }

  // -- open --------------------------------------------------------------------------------------
  async #drawOpen() {
    this.#touch();
    let entries;
    try {
      const reply = await this.#ctx.backend.vaultList();
      entries = Array.isArray(reply) ? reply : [];
    } catch {
      return; // the last drawing stays
    }
    if (!this.#unlocked || !this.#pane) return;
    const audit = auditPasswords(entries);
    this.#pane.replaceChildren(el("div", { class: "tb-vault" },
      this.#band(audit),
      this.#form(),
      this.#list(entries, audit),
    ));
  }

  #band(audit) {
    const lock = button("🔒 Verrouiller maintenant", { id: "tbVaultLock" }, () => {
      this.#lock();
      this.#ctx.showToast("🔒 Coffre verrouillé.");
    });
    let pill = null;
    if (audit.total > 0) {
      pill = el("span", { class: "vone-pill tb-health", id: "tbVaultHealth" }, healthText(audit));
      pill.style.background = healthColour(audit.score);
      pill.style.color = "#ffffff";
    }
    return el("div", { class: "tb-band" },
      el("span", { class: "tb-band-text" }, "🔓 Coffre déverrouillé • Verrouillage automatique après 3 min d’inactivité"),
      pill, lock);
  }

  #form() {
    const title = input({ id: "tbVaultTitle", placeholder: "Ex : Impôts, Banque, Wi-Fi de la maison…" });
    const category = /** @type {HTMLSelectElement} */ (el("select", { id: "tbVaultCategory", class: "vone-select" },
      ...CATEGORIES.map((name) => el("option", { value: name }, name))));
    const username = input({ id: "tbVaultUser", autocomplete: "off" });
    const password = input({ id: "tbVaultPassword", type: "password", autocomplete: "new-password" });
    const generate = button("🎲 Générer", { id: "tbVaultGenerate" }, () => {
      password.type = "text";
      password.value = generatePassword();
    });
    const url = input({ id: "tbVaultUrl" });
    const notes = /** @type {HTMLTextAreaElement} */ (el("textarea", { id: "tbVaultNotes", class: "vone-textarea", rows: "2", placeholder: "Numéro client, question secrète…" }));
    const save = button("🔒 Enregistrer dans mon carnet", { id: "tbVaultSave", class: "vone-btn vone-btn-primary" }, async () => {
      const entry = {
        title: title.value.trim(), password: password.value, category: category.value,
        username: username.value.trim(), url: url.value.trim(), notes: notes.value.trim(),
      };
      if (!entry.title || !entry.password) {
        this.#ctx.showToast("Indiquez un nom et un mot de passe.");
        return;
      }
      this.#touch();
      save.disabled = true;
      try {
        await this.#ctx.backend.vaultSave(entry);
      } catch {
        save.disabled = false;
        return;
      }
      this.#ctx.showToast("Mot de passe enregistré en sécurité !");
      this.#redrawIfShown();
    });
    return el("section", { class: "vone-card tb-card" },
      el("h3", { class: "vone-card-title tb-title" }, "🔐 Carnet de mots de passe sécurisé"),
      el("p", { class: "tb-lead" }, "Gardez vos codes et accès en lieu sûr, chiffrés localement via Windows DPAPI."),
      el("div", { class: "tb-grid" },
        field("Nom du site ou service", title),
        field("Catégorie", category),
        field("Identifiant ou e-mail", username),
        field("Mot de passe", el("div", { class: "tb-row" }, password, generate)),
        field("Adresse du site (facultatif)", url),
        field("Notes personnelles", notes),
      ),
      save);
  }

  #list(entries, audit) {
    const search = input({ id: "tbVaultSearch", placeholder: "Rechercher…", type: "search" });
    search.value = this.#search;
    const rows = el("div", { class: "tb-vault-rows", id: "tbVaultRows" });
    const fill = () => {
      const shown = filterEntries(entries, this.#search);
      rows.replaceChildren(...(entries.length === 0
        ? [el("p", { class: "tb-empty" }, "Aucun mot de passe enregistré pour l’instant.")]
        : shown.map((entry) => this.#row(entry, audit))));
    };
    search.addEventListener("input", () => {
      this.#search = search.value;
      fill();
    });
    fill();
    return el("section", { class: "vone-card tb-card" },
      el("div", { class: "tb-card-head" },
        el("h3", { class: "vone-card-title tb-title", id: "tbVaultCount" }, `Mes codes enregistrés (${entries.length})`),
        search),
      rows);
  }

  #row(entry, audit) {
    const id = String(entry.id ?? "");
    const shown = id !== "" && id === this.#shownId;
    const { showToast, backend } = this.#ctx;
    const copy = async (text, message) => {
      this.#touch();
      // The watcher must not record a copy made by the vault: the clipboard history is a plain
      // document that the backup also carries.
      this.#clipboard.markSeen(text);
      await backend.copyText(text).catch(() => {});
      showToast(message);
    };
    const badges = [];
    if (audit.weakIds.includes(id)) badges.push(el("span", { class: "tb-badge tb-badge-weak" }, "Faible"));
    if (audit.reusedIds.includes(id)) badges.push(el("span", { class: "tb-badge tb-badge-reused" }, "Réutilisé"));
    const reveal = button(shown ? "🙈 Masquer" : "👁️ Voir", { class: "vone-btn tb-vault-show", title: "Afficher le mot de passe 10 secondes" }, () => {
      this.#touch();
      clearTimeout(this.#revealTimer);
      this.#shownId = shown ? "" : id;
      if (this.#shownId) {
        this.#revealTimer = setTimeout(() => {
          this.#shownId = "";
          if (this.#unlocked) this.#redrawIfShown();
        }, REVEAL_MS);
      }
      this.#redrawIfShown();
    });
    const remove = button("🗑", { class: "vone-btn tb-vault-delete", title: "Supprimer" }, async () => {
      this.#touch();
      if (!(await window.confirm("Supprimer définitivement cet accès ?"))) return;
      try {
        await backend.vaultDelete(id);
      } catch {
        return;
      }
      this.#redrawIfShown();
    });
    return el("div", { class: "tb-vault-row", "data-id": id },
      el("div", { class: "tb-vault-main" },
        el("div", { class: "tb-vault-name" }, el("strong", {}, String(entry.title ?? "")), ...badges),
        el("div", { class: "tb-muted" }, `${String(entry.username ?? "") || "—"} • ${String(entry.category ?? "")}`),
        shown ? el("code", { class: "tb-vault-secret" }, String(entry.password ?? "")) : null),
      el("div", { class: "tb-actions" },
        reveal,
        button("👤 ID", { class: "vone-btn tb-vault-copy-id" }, () => copy(String(entry.username ?? ""), "Identifiant copié !")),
        button("🔑 Copier", { class: "vone-btn tb-vault-copy" }, () => copy(String(entry.password ?? ""), "Mot de passe copié !")),
        remove));
  }
}

export { VaultTool };
