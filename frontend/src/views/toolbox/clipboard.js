// The clipboard history: a watcher that reads the clipboard every 2 seconds from the building of
// the toolbox, and the tab that lists, pins and copies the texts again.
import { el } from "../../services/dom.js";
import { button, toolCard } from "./tool-ui.js";
import { cutText, historyFrom, pinnedOnly, recordCopy, togglePinned } from "./clipboard-logic.js";

const WATCH_MS = 2000;
const DATE_FORMAT = new Intl.DateTimeFormat("fr-FR", { dateStyle: "short", timeStyle: "short" });

class ClipboardTool {
  #ctx;
  #isCurrent;
  /** @type {import("./clipboard-logic.js").ClipEntry[]} */
  #list = [];
  #lastSeen = "";
  /** @type {HTMLElement|null} */
  #pane = null;
  #reading = false;

  /**
   * @param {import("../../shell/shell.js").ViewContext} ctx
   * @param {() => boolean} isCurrent whether the clip tab is the one on screen
   */
  constructor(ctx, isCurrent) {
    this.#ctx = ctx;
    this.#isCurrent = isCurrent;
  }

  /** Loads the history and starts the watcher, which runs as long as the page. */
  async start() {
    this.#list = historyFrom(await this.#ctx.backend.storeGet("clipboard", []).catch(() => []));
    setInterval(() => this.#poll(), WATCH_MS);
    this.#redrawIfShown();
  }

  /**
   * A text the toolbox copies itself (a vault password, a text copied again) becomes the last
   * text seen, so the watcher does not record it.
   * @param {string} text
   */
  markSeen(text) {
    this.#lastSeen = cutText(text);
  }

  async #poll() {
    if (this.#reading) return;
    this.#reading = true;
    try {
      const text = await this.#ctx.backend.readClipboard();
      const change = recordCopy(this.#list, this.#lastSeen, text, new Date());
      if (!change) return;
      this.#lastSeen = change.lastSeen;
      this.#list = change.list;
      this.#write();
      this.#redrawIfShown();
    } catch {
      // An unreadable clipboard is tried again at the next tick.
    } finally {
      this.#reading = false;
    }
  }

  #write() {
    this.#ctx.backend.storeSet("clipboard", this.#list).catch(() => {});
  }

  #redrawIfShown() {
    if (this.#pane && this.#isCurrent()) this.draw(this.#pane);
  }

  /** @param {HTMLElement} pane */
  draw(pane) {
    this.#pane = pane;
    const clean = button("🧹 Nettoyer", { id: "tbClipClean" }, () => {
      this.#list = pinnedOnly(this.#list);
      this.#write();
      this.draw(pane);
    });
    const items = this.#list.map((entry) => {
      const when = new Date(entry.at);
      const stamp = Number.isNaN(when.getTime()) ? "" : DATE_FORMAT.format(when);
      return el("div", { class: `tb-clip-item${entry.pinned ? " pinned" : ""}`, "data-id": String(entry.id) },
        el("div", { class: "tb-clip-head" },
          el("span", { class: "tb-muted" }, `${entry.pinned ? "📌 Épinglé • " : ""}${stamp}`),
          el("div", { class: "tb-actions" },
            button(entry.pinned ? "Détacher" : "📌 Garder", { class: "vone-btn tb-clip-pin" }, () => {
              this.#list = togglePinned(this.#list, entry.id);
              this.#write();
              this.draw(pane);
            }),
            button("📋 Recopier", { class: "vone-btn tb-clip-copy" }, async () => {
              this.markSeen(entry.text);
              await this.#ctx.backend.copyText(entry.text).catch(() => {});
              this.#ctx.showToast("Texte recopié !");
            }))),
        el("div", { class: "tb-clip-text" }, String(entry.text)));
    });
    pane.replaceChildren(toolCard(`📋 Historique des textes copiés (${this.#list.length})`,
      el("div", { class: "tb-card-head" },
        el("p", { class: "tb-lead" }, "Retrouvez facilement tout texte copié récemment et épinglez vos textes favoris (adresse, numéro de téléphone, formule de politesse…)."),
        clean),
      el("div", { class: "tb-clip-list", id: "tbClipList" },
        ...(items.length > 0 ? items : [el("p", { class: "tb-empty" }, "Copiez un texte (Ctrl+C) et il apparaîtra automatiquement ici.")]))));
  }
}

export { ClipboardTool };
