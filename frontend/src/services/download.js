// Saving a Blob to a file the user chooses: save dialog, extension fix, then the back end writes
// the bytes. Only one save dialog at a time: a second request while it is open is dropped.
import { rejectionText } from "./bridge.js";
import { fileNameOf, fixSavePath, parentFolderName, saveExtensionOf } from "./paths.js";

/**
 * @typedef {Object} DownloaderServices
 * @property {() => boolean} hasBridge
 * @property {(name: string, filters?: object[]) => Promise<string|null>} saveFilePath
 * @property {(path: string, data: string|Blob) => Promise<unknown>} writeBase64File
 * @property {(text: string) => void} showToast
 * @property {(blob: Blob, name: string) => void} browserDownload
 */

class Downloader {
  /** @type {DownloaderServices} */
  #services;
  #savesInProgress = 0;

  /** @param {DownloaderServices} services */
  constructor(services) {
    this.#services = services;
  }

  /** True while a save dialog of this page is open (the helpers' toast filter reads it). */
  get saveInProgress() {
    return this.#savesInProgress > 0;
  }

  /**
   * @param {Blob} blob
   * @param {string} [name]
   * @returns {Promise<boolean>} true when the file was written
   */
  async downloadBlob(blob, name = "document") {
    const { hasBridge, saveFilePath, writeBase64File, showToast, browserDownload } = this.#services;
    if (!hasBridge()) {
      browserDownload(blob, name);
      showToast(`💾 Téléchargé : ${name}`);
      return true;
    }
    if (this.#savesInProgress > 0) return false;
    this.#savesInProgress += 1;
    try {
      const extension = saveExtensionOf(name);
      const filters = extension
        ? [{ name: `Fichier .${extension.toUpperCase()}`, extensions: [extension] }]
        : undefined;
      const chosen = await saveFilePath(name, filters);
      if (!chosen) {
        showToast("Enregistrement annulé.");
        return false;
      }
      const path = fixSavePath(chosen, extension);
      // The Blob itself: the bridge sends its bytes as they are, without a Base64 text of the file.
      await writeBase64File(path, blob);
      const parent = parentFolderName(path);
      showToast(`💾 Enregistré : ${fileNameOf(path)}${parent ? ` (dans ${parent})` : ""}`);
      return true;
    } catch (error) {
      showToast(`Erreur lors de l’enregistrement : ${rejectionText(error)}`);
      return false;
    } finally {
      this.#savesInProgress = Math.max(0, this.#savesInProgress - 1);
    }
  }
}

/** A plain browser download through a temporary link (only outside the application). */
function browserDownload(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1500);
}

export { Downloader, browserDownload };
