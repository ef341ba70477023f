// The `helpers` object handed to the editor modules and to some views. Its keys are fixed: the
// modules destructure them. `loadLibrary` gives a module the libraries it uses (the page loads
// them when first asked, services/libraries.js).

// While a save dialog is open, a module's own success message ("… exporté", "… téléchargé", "…
// prête à imprimer") would replace the result of the save in the toast; those are held back.
const SAVE_RESULT_SHADOWS = /exporté|téléchargé|prête à imprimer/i;

/** @param {string} text @param {boolean} saveInProgress */
function isHeldBackDuringSave(text, saveInProgress) {
  return saveInProgress && SAVE_RESULT_SHADOWS.test(String(text));
}

/**
 * Wires a drop zone to a file input: a click on the zone opens the input, a change or a drop hands
 * the files over.
 * @param {HTMLElement|null} zone
 * @param {HTMLInputElement|null} input
 * @param {(files: File[]) => void} onFiles
 */
function bindDropzone(zone, input, onFiles) {
  if (!zone || !input) return;
  zone.addEventListener("click", (event) => {
    const tag = /** @type {HTMLElement} */ (event.target)?.tagName;
    if (tag !== "INPUT" && tag !== "BUTTON") input.click();
  });
  input.addEventListener("change", () => {
    if (input.files && input.files.length > 0) onFiles([...input.files]);
  });
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("dragover");
  });
  zone.addEventListener("dragleave", () => zone.classList.remove("dragover"));
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("dragover");
    const files = event.dataTransfer?.files;
    if (files && files.length > 0) onFiles([...files]);
  });
}

/**
 * @typedef {Object} Helpers
 * @property {(selector: string) => Element|null} $
 * @property {(selector: string) => Element[]} $$
 * @property {(text: string) => void} showToast
 * @property {(blob: Blob, name?: string) => Promise<boolean>} downloadBlob
 * @property {(...args: unknown[]) => void} incrementProcessed
 * @property {typeof bindDropzone} bindDropzone
 * @property {(name: string) => Promise<any>} loadLibrary  the global of a library, loaded once
 */

/**
 * @param {HTMLElement} root the view's section
 * @param {{showToast: (text: string) => void, downloader: import("./download.js").Downloader,
 *   loadLibrary?: (name: string) => Promise<any>}} services
 * @returns {Helpers}
 */
function makeHelpers(root, { showToast, downloader, loadLibrary = (name) => Promise.reject(new Error(`no library ${name}`)) }) {
  return {
    $: (selector) => root.querySelector(selector) ?? document.querySelector(selector),
    $$: (selector) => [...root.querySelectorAll(selector)],
    showToast: (text) => {
      if (!isHeldBackDuringSave(text, downloader.saveInProgress)) showToast(text);
    },
    downloadBlob: (blob, name) => downloader.downloadBlob(blob, name),
    incrementProcessed: () => {},
    bindDropzone,
    loadLibrary,
  };
}

export { bindDropzone, isHeldBackDuringSave, makeHelpers };
