// Files dropped anywhere on the window open in the app that handles their type. In the program a
// drop reaches the page twice: as the browser's drag events (the file's bytes, no path) and as the
// desktop layer's window event `vone-native-drop` (the paths); DropPairing makes one opening of
// the two, by path. In a plain browser only the bytes come.
import { DropPairing } from "./drop-pairing.js";

/**
 * @typedef {Object} DropTarget
 * @property {(path: string) => Promise<void>} openPath
 * @property {(file: import("./shell.js").FileReadResult) => Promise<void>} openFileByType
 * @property {(bytes: Uint8Array) => string} bytesToBase64
 */

function carriesFiles(event) {
  const types = event.dataTransfer?.types;
  return Boolean(types && Array.from(types).includes("Files"));
}

class WindowDrop {
  #depth = 0;
  /** @type {HTMLElement|null} */
  #overlay = null;
  /** @type {DropTarget} */
  #target;
  #pairing;

  /** @param {DropTarget} target */
  constructor(target) {
    this.#target = target;
    const failed = (error) => console.warn("opening a dropped file failed:", error);
    this.#pairing = new DropPairing({
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (timer) => clearTimeout(/** @type {number} */ (timer)),
      openPath: (path) => {
        target.openPath(path).catch(failed);
      },
    });
  }

  install() {
    this.#overlay = buildOverlay();
    document.body.append(this.#overlay);
    window.addEventListener("dragenter", (event) => {
      if (!carriesFiles(event)) return;
      this.#depth += 1;
      this.#overlay?.classList.add("visible");
    });
    window.addEventListener("dragover", (event) => {
      if (carriesFiles(event)) event.preventDefault();
    });
    window.addEventListener("dragleave", (event) => {
      if (!carriesFiles(event)) return;
      this.#depth = Math.max(0, this.#depth - 1);
      if (this.#depth === 0) this.#overlay?.classList.remove("visible");
    });
    window.addEventListener("drop", (event) => this.#onDrop(event));
    window.addEventListener("vone-native-drop", (event) => this.#onNativeDrop(/** @type {CustomEvent} */ (event)));
  }

  #reset() {
    this.#depth = 0;
    this.#overlay?.classList.remove("visible");
  }

  /** @param {DragEvent} event */
  #onDrop(event) {
    const files = event.dataTransfer?.files;
    if (!files || files.length === 0) return;
    // A view's own drop zone that took the drop (it prevented the default before the event reached
    // the window) has already handled these files; opening them here too would open them twice.
    const takenByView = event.defaultPrevented;
    event.preventDefault();
    this.#reset();
    const file = files[0];
    const nativePath = typeof file.path === "string" && file.path ? file.path : null;
    this.#pairing.browser({
      takenByView,
      openBytes: () => {
        const opening = nativePath ? this.#target.openPath(nativePath) : this.#openBytes(file);
        opening.catch((error) => console.warn("opening a dropped file failed:", error));
      },
    });
  }

  /** @param {CustomEvent} event */
  #onNativeDrop(event) {
    this.#reset();
    this.#pairing.native(event.detail?.paths);
  }

  /** @param {File} file */
  async #openBytes(file) {
    const base64 = this.#target.bytesToBase64(new Uint8Array(await file.arrayBuffer()));
    await this.#target.openFileByType({ path: file.name, name: file.name, size: file.size, base64 });
  }
}

function buildOverlay() {
  const overlay = document.createElement("div");
  overlay.className = "vone-drop-overlay";
  const card = document.createElement("div");
  card.className = "vone-drop-card";
  const icon = document.createElement("div");
  icon.className = "vone-drop-icon";
  icon.textContent = "📂";
  const title = document.createElement("div");
  title.className = "vone-drop-title";
  title.textContent = "Déposez votre fichier pour l’ouvrir";
  const hint = document.createElement("div");
  hint.className = "vone-drop-hint";
  hint.textContent = "PDF, Word, Excel, PowerPoint, Photo, Vidéo, Musique ou E-mail (.eml)";
  card.append(icon, title, hint);
  overlay.append(card);
  return overlay;
}

export { WindowDrop };
