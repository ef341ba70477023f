// Files dropped anywhere on the window open in the app that handles their type. Drops reach the
// page two ways: as browser drag events (the file's bytes, no path) and, for drops that the
// desktop layer catches itself, as the window event `vone-native-drop` carrying native paths.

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

  /** @param {DropTarget} target */
  constructor(target) {
    this.#target = target;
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
    // A view's own drop zone that took the drop has already handled these files; opening them
    // again here would open them twice.
    const takenByView = event.defaultPrevented;
    event.preventDefault();
    this.#reset();
    if (takenByView) return;
    const file = files[0];
    const nativePath = typeof file.path === "string" && file.path ? file.path : null;
    const opening = nativePath ? this.#target.openPath(nativePath) : this.#openBytes(file);
    opening.catch((error) => console.warn("opening a dropped file failed:", error));
  }

  /** @param {CustomEvent} event */
  #onNativeDrop(event) {
    this.#reset();
    const paths = event.detail?.paths;
    if (!Array.isArray(paths) || typeof paths[0] !== "string" || !paths[0]) return;
    this.#target.openPath(paths[0]).catch((error) => console.warn("opening a dropped file failed:", error));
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
