// The Drop view: the Wi-Fi bridge between this computer and a phone. It turns the transfer server
// on and off, shows the pairing address with its QR code and PIN, shares files and a note with the
// phone, and lists the files received, polling the server while it runs and the view is visible.
import "../shared/servers.css";
import "./drop.css";
import { button, el, staticMarkup } from "../../services/dom.js";
import { rejectionText } from "../../services/bridge.js";
import { sizeLabel } from "../../services/format.js";
import { fillQrBox } from "../../services/qr.js";
import { arrival, pinReplaced, sharedPaths, withShared } from "./drop-logic.js";

const POLL_MS = 2400;
const DROP_PORT = 8098;

class DropView {
  #section;
  #ctx;
  /** @type {any} */
  #status = null;
  /** @type {string[]} */
  #shared = [];
  #timer = 0;

  /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(section, ctx) {
    this.#section = section;
    this.#ctx = ctx;
  }

  get #running() {
    return this.#status?.running === true;
  }

  /** Reads the status at building (and announces a file when a status was already known). */
  async load() {
    let status;
    try {
      status = await this.#ctx.backend.dropStatus();
    } catch {
      return;
    }
    if (this.#status) {
      const received = arrival(this.#status, status);
      if (received) this.#ctx.showToast(`📲 Nouveau fichier reçu du téléphone : ${received.name}`);
    }
    this.#take(status);
    this.draw();
    this.#plan();
  }

  #take(status) {
    this.#status = status;
    this.#shared = sharedPaths(status);
  }

  /** One pending timer at most, armed only while the server runs. */
  #plan() {
    clearTimeout(this.#timer);
    this.#timer = 0;
    if (!this.#running) return;
    this.#timer = setTimeout(() => this.#tick(), POLL_MS);
  }

  async #tick() {
    this.#timer = 0;
    if (this.#ctx.currentApp() === "drop") {
      const before = this.#status;
      try {
        const status = await this.#ctx.backend.dropStatus();
        const received = arrival(before, status);
        if (received) this.#ctx.showToast(`📲 Fichier reçu : ${received.name}`);
        const noteChanged = String(status?.sharedNote ?? "") !== String(before?.sharedNote ?? "");
        const pin = pinReplaced(before, status);
        if (pin) this.#ctx.showToast(`🔐 Trop de codes PIN erronés reçus : nouveau code PIN ${pin}`);
        this.#take(status);
        if (received || noteChanged || pin) this.draw();
      } catch {
        // A failed read skips this tick.
      }
    }
    this.#plan();
  }

  async #start() {
    try {
      this.#take(await this.#ctx.backend.dropStart(DROP_PORT));
    } catch (error) {
      this.#ctx.showToast(rejectionText(error));
      return;
    }
    this.#ctx.showToast(`📲 Velmarix Drop prêt ! Code PIN : ${this.#status?.pin ?? ""}`);
    this.draw();
    this.#plan();
  }

  async #stop() {
    try {
      this.#take(await this.#ctx.backend.dropStop());
    } catch {
      return;
    }
    this.#plan();
    this.#ctx.showToast("Velmarix Drop mis en veille.");
    this.draw();
  }

  async #sendShared(paths) {
    try {
      this.#take(await this.#ctx.backend.dropSetFiles(paths));
    } catch {
      return false;
    }
    return true;
  }

  draw() {
    const running = this.#running;
    const s = this.#status ?? {};
    const header = el("section", { class: `vone-card vone-server-header${running ? " running" : ""}` },
      el("div", { class: "vone-server-head-row" },
        el("h2", { class: "vone-card-title vone-server-title" }, "📲 Velmarix Drop — Pont Wi-Fi PC ↔ Téléphone sans fil ni câble"),
        el("span", { class: `vone-local-pill${running ? "" : " is-off"}`, id: "dpPill" }, running ? `🟢 ACTIF • PIN ${s.pin ?? ""}` : "⚪ EN VEILLE")),
      staticMarkup("p", "vone-server-lead", "Envoyez des photos, vidéos, PDF ou liens entre votre <strong>iPhone / Android</strong> et cet ordinateur sur votre Wi-Fi local — <strong>aucun compte, aucun câble, 0 octet sur Internet</strong>."),
      running
        ? button("⏹ Fermer le pont", { id: "dpStop" }, () => this.#stop())
        : button("▶ Activer Velmarix Drop", { id: "dpStart", class: "vone-btn vone-btn-primary" }, () => this.#start()));
    this.#section.replaceChildren(el("div", { class: "vone-server-view dp-view" },
      header,
      running ? this.#pairing(s) : null,
      el("div", { class: "dp-columns" }, this.#sendCard(s), this.#receivedCard(s))));
  }

  #pairing(s) {
    const pairUrl = String(s.pairUrl ?? "");
    const qr = el("div", { class: "dp-qr", id: "dpQr" });
    fillQrBox(qr, pairUrl);
    const step2 = staticMarkup("p", "vone-server-muted", "2. Sur votre téléphone, sélectionnez vos photos/fichiers pour les recevoir ici dans <strong></strong>, ou téléchargez les fichiers partagés ci-dessous.");
    step2.querySelector("strong").textContent = String(s.inboxDir ?? "");
    return el("section", { class: "vone-card dp-pairing", id: "dpPairing" }, qr,
      el("div", { class: "dp-pair-text" },
        el("p", { class: "dp-step" }, "1. Scannez ce QR Code avec l’appareil photo de votre téléphone"),
        el("div", { class: "dp-pin", id: "dpPin" }, `PIN : ${s.pin ?? ""}`),
        el("code", { class: "dp-url", id: "dpPairUrl" }, pairUrl),
        button("📋 Copier le lien", { id: "dpCopyLink" }, async () => {
          await this.#ctx.backend.copyText(pairUrl).catch(() => {});
          this.#ctx.showToast("Lien de connexion copié !");
        }),
        step2));
  }

  #sendCard(s) {
    const { backend, showToast } = this.#ctx;
    const files = Array.isArray(s.sharedFiles) ? s.sharedFiles : [];
    const choose = button("+ Choisir des fichiers", { id: "dpChoose" }, async () => {
      const chosen = await backend.pickFile([], true).catch(() => []);
      if (!Array.isArray(chosen) || chosen.length === 0) return;
      if (!(await this.#sendShared(withShared(this.#shared, chosen)))) return;
      showToast(`${chosen.length} fichier(s) partagé(s) avec le téléphone !`);
      this.draw();
    });
    const rows = files.length > 0
      ? files.map((file) => {
        const path = String(file?.path ?? "");
        return el("div", { class: "dp-row" },
          el("span", { class: "dp-name", title: path }, `📄 ${String(file?.name ?? "")}`),
          el("span", { class: "vone-server-muted" }, sizeLabel(file?.size)),
          button("✕", { class: "vone-btn dp-unshare", title: "Retirer" }, async () => {
            if (await this.#sendShared(this.#shared.filter((p) => p !== path))) this.draw();
          }));
      })
      : [el("p", { class: "vone-server-muted" }, "Aucun fichier partagé. Cliquez sur « + Choisir des fichiers » pour les rendre téléchargeables sur votre téléphone.")];
    const note = /** @type {HTMLTextAreaElement} */ (el("textarea", { class: "vone-textarea dp-note", id: "dpNote", rows: "4", placeholder: "Collez un lien ou texte à afficher sur le téléphone…" }));
    // The phone's note is the phone user's text: set as the value, never as markup.
    note.value = String(s.sharedNote ?? "");
    return el("section", { class: "vone-card dp-card" },
      el("div", { class: "vone-server-head-row" }, el("h3", { class: "vone-card-title", id: "dpSharedCount" }, `📤 Envoyer vers le téléphone (${files.length})`), choose),
      el("div", { class: "dp-list", id: "dpShared" }, ...rows),
      el("div", { class: "vone-server-head-row" },
        el("h4", { class: "dp-subtitle" }, "📋 Note / Lien instantané PC ↔ Téléphone"),
        el("div", { class: "dp-actions" },
          button("📋 Copier", { id: "dpCopyNote" }, async () => {
            await backend.copyText(note.value).catch(() => {});
            showToast("Note copiée dans le presse-papiers !");
          }),
          button("Envoyer au mobile", { id: "dpSendNote", class: "vone-btn vone-btn-primary" }, async () => {
            try {
              this.#take(await backend.dropSetNote(note.value));
            } catch {
              return;
            }
            showToast("📋 Note mise à jour sur le téléphone !");
          }))),
      note);
  }

  #receivedCard(s) {
    const { backend } = this.#ctx;
    const files = Array.isArray(s.receivedFiles) ? s.receivedFiles : [];
    const rows = files.length > 0
      ? files.map((file) => {
        const path = String(file?.path ?? "");
        return el("div", { class: "dp-row" },
          el("div", { class: "dp-received" },
            el("span", { class: "dp-name", title: path }, `✅ ${String(file?.name ?? "")}`),
            el("span", { class: "vone-server-muted" }, `${sizeLabel(file?.size)} • reçu à ${String(file?.receivedAt ?? "")}`)),
          el("div", { class: "dp-actions" },
            button("▶ Ouvrir", { class: "vone-btn dp-open" }, () => Promise.resolve(this.#ctx.openPath(path)).catch(() => {})),
            button("📂", { class: "vone-btn dp-show", title: "Ouvrir le dossier dans l’explorateur de fichiers" }, () => backend.showItemInFolder(path).catch(() => {}))));
      })
      : [el("p", { class: "vone-server-muted" }, "Les photos et documents envoyés depuis votre téléphone apparaîtront ici automatiquement en temps réel.")];
    return el("section", { class: "vone-card dp-card" },
      el("div", { class: "vone-server-head-row" },
        el("h3", { class: "vone-card-title", id: "dpReceivedCount" }, `📥 Reçus du téléphone (${files.length})`),
        button("📁 Ouvrir le dossier", { id: "dpInbox" }, () => backend.dropOpenInbox().catch(() => {}))),
      el("div", { class: "dp-list", id: "dpReceived" }, ...rows));
  }
}

/** The Drop view, for the shell's view table. */
function createDropView() {
  return {
    /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
    build(section, ctx) {
      const view = new DropView(section, ctx);
      view.draw();
      view.load();
    },
  };
}

export { createDropView };
