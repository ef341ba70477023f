// The framework's file dialogs as the views use them: titles, default paths and the folder the
// page remembers between dialogs (it lasts as long as the page).
import { defaultDialogPath, folderToRemember, isAbsolutePath } from "./paths.js";

/**
 * @typedef {import("./bridge.js").DialogFilter} DialogFilter
 * @typedef {Object} NativeDialog
 * @property {(options: object) => Promise<null|string|string[]>} open
 * @property {(options: object) => Promise<null|string>} save
 */

class FileDialogs {
  /** @type {() => NativeDialog|null} */
  #dialog;
  /** @type {() => Promise<{documentsDir?: string}>} */
  #getSystemInfo;
  #rememberedFolder = null;
  #documentsDir = null;
  #documentsKnown = false;

  /**
   * @param {{dialog: () => NativeDialog|null, getSystemInfo: () => Promise<object>}} services
   */
  constructor({ dialog, getSystemInfo }) {
    this.#dialog = dialog;
    this.#getSystemInfo = getSystemInfo;
  }

  /**
   * @param {DialogFilter[]} filters
   * @param {boolean} [multiple]
   * @param {string} [name]
   * @returns {Promise<string[]>} the chosen paths, [] when cancelled
   */
  async pickFile(filters, multiple = false, name = undefined) {
    const dialog = this.#dialog();
    if (!dialog) return [];
    const answer = await dialog.open({
      title: multiple ? "Ouvrir des fichiers" : "Ouvrir un fichier",
      multiple: Boolean(multiple),
      directory: false,
      filters: filters ?? [],
      defaultPath: await this.#defaultPath(name),
    });
    const paths = answer === null || answer === undefined ? [] : Array.isArray(answer) ? answer : [answer];
    if (paths.length > 0) this.#rememberFolderOf(paths[0]);
    return paths;
  }

  /** @param {string} [name] @returns {Promise<string|null>} */
  async pickFolder(name = undefined) {
    const dialog = this.#dialog();
    if (!dialog) return null;
    const answer = await dialog.open({
      title: "Choisir un dossier",
      multiple: false,
      directory: true,
      defaultPath: await this.#defaultPath(name),
    });
    const path = Array.isArray(answer) ? answer[0] : answer;
    if (typeof path !== "string" || !path) return null;
    if (!path.includes("/.mount_")) this.#rememberedFolder = path;
    return path;
  }

  /** @param {string} [name] @param {DialogFilter[]} [filters] @returns {Promise<string|null>} */
  async saveFilePath(name = undefined, filters = undefined) {
    const dialog = this.#dialog();
    if (!dialog) return null;
    const answer = await dialog.save({
      title: "Enregistrer sous",
      defaultPath: await this.#defaultPath(name),
      filters: filters ?? [],
    });
    if (typeof answer !== "string" || !answer.trim()) return null;
    this.#rememberFolderOf(answer);
    return answer;
  }

  async #defaultPath(name) {
    if (!(name && isAbsolutePath(name)) && !this.#rememberedFolder && !this.#documentsKnown) {
      await this.#loadDocumentsDir();
    }
    return defaultDialogPath(name, this.#rememberedFolder, this.#documentsDir);
  }

  // The documents folder is asked for once; a failed request is tried again at the next dialog.
  async #loadDocumentsDir() {
    try {
      const info = await this.#getSystemInfo();
      this.#documentsDir = typeof info?.documentsDir === "string" ? info.documentsDir : null;
      this.#documentsKnown = true;
    } catch {
      this.#documentsDir = null;
    }
  }

  #rememberFolderOf(path) {
    const folder = folderToRemember(path);
    if (folder) this.#rememberedFolder = folder;
  }
}

export { FileDialogs };
