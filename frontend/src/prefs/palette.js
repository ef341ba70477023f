// The command palette (top bar's search button, Ctrl+K or Cmd+K anywhere): one list of apps,
// tools, actions, recent files, contacts and notes, searched as the user types.
import { buildPaletteEntries, filterPaletteEntries, moveSelection } from "./palette-logic.js";

const PALETTE_HTML = `
<div class="vone-palette">
  <div class="vone-palette-head">
    <h2 class="vone-palette-title">⚡ Recherche rapide &amp; Commandes (Ctrl+K)</h2>
    <button type="button" class="vone-btn vone-btn-ghost" data-role="close">Echap</button>
  </div>
  <input id="cmdInp" class="vone-input" type="text" autocomplete="off" spellcheck="false"
    placeholder="Tapez une appli, un outil, un fichier récent, un contact ou une action…">
  <div id="cmdList" class="vone-palette-list" role="listbox"></div>
</div>`;

const FOCUS_DELAY_MS = 30;

/**
 * @typedef {Object} PaletteOptions
 * @property {ReadonlyArray<string>} appIds
 * @property {Readonly<Record<string, string>>} appTitles
 * @property {() => Promise<unknown>} getRecents
 * @property {() => {contacts: unknown, notes: unknown}} lists   the page's contacts and notes
 * @property {(html: string) => HTMLElement} openModal
 * @property {() => void} closeModal
 * @property {(action: import("./palette-logic.js").PaletteAction) => void} run
 * @property {Document} [document]
 */

class CommandPalette {
  /** @type {PaletteOptions} */
  #options;
  /** @type {Document} */
  #document;

  /** @param {PaletteOptions} options */
  constructor(options) {
    this.#options = options;
    this.#document = options.document ?? globalThis.document;
  }

  install() {
    this.#document.getElementById("topCmdBtn")?.addEventListener("click", () => this.open());
    this.#document.addEventListener("keydown", (event) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "k") {
        event.preventDefault();
        this.open();
      }
    });
  }

  /** Opens the palette with its entries worked out afresh. */
  async open() {
    const { getRecents, lists, appIds, appTitles, openModal, closeModal, run } = this.#options;
    let recents = [];
    try {
      recents = await getRecents();
    } catch {
      // Without the recents list the palette still offers everything else.
    }
    const { contacts, notes } = lists();
    const entries = buildPaletteEntries({ appIds, appTitles, recents, contacts, notes });

    const box = openModal(PALETTE_HTML);
    const input = /** @type {HTMLInputElement} */ (box.querySelector("#cmdInp"));
    const list = /** @type {HTMLElement} */ (box.querySelector("#cmdList"));
    let shown = filterPaletteEntries(entries, "");
    let selected = 0;

    const choose = (entry) => {
      closeModal();
      run(entry.action);
    };
    const draw = () => {
      if (shown.length === 0) {
        const empty = this.#document.createElement("div");
        empty.className = "vone-palette-empty";
        empty.textContent = "Aucun résultat pour cette recherche.";
        list.replaceChildren(empty);
        return;
      }
      list.replaceChildren(
        ...shown.map((entry, i) => {
          const item = this.#document.createElement("button");
          item.type = "button";
          item.className = "vone-palette-item";
          item.setAttribute("role", "option");
          item.setAttribute("aria-selected", String(i === selected));
          item.classList.toggle("is-selected", i === selected);
          const label = this.#document.createElement("span");
          label.className = "vone-palette-label";
          label.textContent = entry.label;
          const category = this.#document.createElement("span");
          category.className = "vone-palette-category";
          category.textContent = entry.category;
          item.append(label, category);
          item.addEventListener("click", () => choose(entry));
          return item;
        }),
      );
      list.querySelector(".is-selected")?.scrollIntoView({ block: "nearest" });
    };

    input.addEventListener("input", () => {
      shown = filterPaletteEntries(entries, input.value);
      selected = 0;
      draw();
    });
    input.addEventListener("keydown", (event) => {
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        selected = moveSelection(selected, event.key === "ArrowDown" ? 1 : -1, shown.length);
        draw();
      } else if (event.key === "Enter") {
        event.preventDefault();
        if (shown[selected]) choose(shown[selected]);
      }
    });
    // Escape closes from anywhere in the palette, also before the input has the focus. (The box
    // itself is the modal's, reused by every dialog: listeners go on the palette's own elements.)
    box.querySelector(".vone-palette")?.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        event.preventDefault();
        closeModal();
      }
    });
    box.querySelector("[data-role=close]")?.addEventListener("click", () => closeModal());
    draw();
    setTimeout(() => input.focus(), FOCUS_DELAY_MS);
  }
}

export { CommandPalette };
