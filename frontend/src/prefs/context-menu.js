// The shell's own context menu, in place of the webview's, everywhere but on the photo studio's
// canvas: player commands in the mini player and on videos, "new window" on rail buttons, and the
// editing commands elsewhere.
import { menuEntriesFor, placeMenu } from "./context-menu-logic.js";

/**
 * @typedef {Object} ContextMenuOptions
 * @property {() => import("../i18n/strings.js").ContextMenuStrings} labels  current language's labels
 * @property {Document} [document]
 */

class ContextMenu {
  /** @type {ContextMenuOptions} */
  #options;
  /** @type {Document} */
  #document;
  /** @type {HTMLElement|null} */
  #menu = null;

  /** @param {ContextMenuOptions} options */
  constructor(options) {
    this.#options = options;
    this.#document = options.document ?? globalThis.document;
  }

  install() {
    const doc = this.#document;
    const menu = doc.createElement("div");
    menu.id = "voneCtxMenu";
    menu.className = "vone-ctx-menu";
    menu.setAttribute("role", "menu");
    menu.hidden = true;
    doc.body.append(menu);
    this.#menu = menu;

    doc.addEventListener("contextmenu", (event) => this.#open(/** @type {MouseEvent} */ (event)));
    doc.addEventListener("click", () => this.hide());
    doc.addEventListener("keydown", (event) => {
      if (event.key === "Escape") this.hide();
    });
    doc.defaultView?.addEventListener("blur", () => this.hide());
  }

  hide() {
    if (this.#menu) this.#menu.hidden = true;
  }

  /** @param {MouseEvent} event */
  #open(event) {
    const target = event.target instanceof Element ? event.target : null;
    if (!target || !this.#menu) return;
    const video = target.closest("video");
    const railButton = target.closest(".vone-nav-btn");
    const editable = editableOf(target);
    const entries = menuEntriesFor(
      {
        onPhotoCanvas: Boolean(target.closest("#pvCanvas")),
        inMiniPlayer: Boolean(target.closest("#voneMiniPlayer")),
        isVideo: Boolean(video),
        inRailButton: Boolean(railButton),
        editable: Boolean(editable),
        looping: Boolean(video?.loop),
      },
      this.#options.labels(),
    );
    if (!entries) return; // The photo studio's canvas handles its own right-click.
    event.preventDefault();

    const context = { video, railButton, editable };
    const menu = this.#menu;
    menu.replaceChildren(
      ...entries.map((entry) => {
        const item = this.#document.createElement("button");
        item.type = "button";
        item.className = "vone-ctx-item";
        item.setAttribute("role", "menuitem");
        item.textContent = entry.label;
        // Pressing the item must not take the focus or the selection away from the target.
        item.addEventListener("mousedown", (e) => e.preventDefault());
        item.addEventListener("click", (e) => {
          e.stopPropagation();
          this.hide();
          this.#run(entry.id, context);
        });
        return item;
      }),
    );
    // The menu is drawn first, out of sight at the corner, so that it is placed by its real size:
    // its labels and the text size decide how large it is.
    const view = this.#document.defaultView;
    menu.style.visibility = "hidden";
    menu.style.left = "0px";
    menu.style.top = "0px";
    menu.hidden = false;
    const { left, top } = placeMenu({
      x: event.clientX,
      y: event.clientY,
      entryCount: entries.length,
      viewportWidth: view?.innerWidth ?? 0,
      viewportHeight: view?.innerHeight ?? 0,
      width: menu.offsetWidth,
      height: menu.offsetHeight,
    });
    menu.style.left = `${left}px`;
    menu.style.top = `${top}px`;
    menu.style.visibility = "";
  }

  /**
   * @param {string} id
   * @param {{video: HTMLVideoElement|null, railButton: Element|null, editable: HTMLElement|null}} context
   */
  #run(id, { video, railButton, editable }) {
    const doc = this.#document;
    const click = (elementId) => /** @type {HTMLElement|null} */ (doc.getElementById(elementId))?.click();
    const send = (name, detail) => doc.defaultView?.dispatchEvent(new CustomEvent(name, { detail }));
    switch (id) {
      case "player-detach": return click("voneMpDetach");
      case "player-toggle": return click("voneMpPlay");
      case "player-open": return click("voneMpOpen");
      case "player-stop": return click("voneMpStop");
      case "video-detach": return send("vone-miniplayer-cmd", { source: "media", cmd: "detach" });
      case "video-toggle":
        if (!video) return undefined;
        if (video.paused) return video.play().catch(() => {});
        return video.pause();
      case "video-loop": if (video) video.loop = !video.loop; return undefined;
      case "video-mute": if (video) video.muted = !video.muted; return undefined;
      case "video-snapshot": return click("mpSnapBtn");
      case "video-pip": return click("mpPipBtn");
      case "video-fullscreen": return click("mpFullBtn");
      case "rail-new-window":
        return send("vone-open-newwin", { appId: railButton?.getAttribute("data-app") ?? undefined });
      case "rail-open": return /** @type {HTMLElement|null} */ (railButton)?.click();
      case "paste": return this.#paste(editable);
      default:
        // cut, copy and selectAll are the document's own editing commands.
        editable?.focus();
        doc.execCommand(id);
        return undefined;
    }
  }

  /** Inserts the clipboard's text; when the page may not read it, the webview's own paste. */
  async #paste(editable) {
    const doc = this.#document;
    editable?.focus();
    try {
      const text = await doc.defaultView.navigator.clipboard.readText();
      editable?.focus();
      doc.execCommand("insertText", false, text);
    } catch {
      doc.execCommand("paste");
    }
  }
}

/** The editable element a right-click fell on: an input, a text area or editable content. */
function editableOf(target) {
  const field = target.closest("input, textarea");
  if (field) return /** @type {HTMLElement} */ (field);
  return target instanceof HTMLElement && target.isContentEditable ? target : null;
}

export { ContextMenu };
