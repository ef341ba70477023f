// The page services as the views and the shell use them, wired once for the page.
import { BackendApi } from "./backend.js";
import { hasBridge, invoke, rejectionText } from "./bridge.js";
import { Downloader, browserDownload } from "./download.js";
import { base64ToBytes, base64ToText, blobToBase64, bytesToBase64, escapeHtml, sizeLabel } from "./format.js";
import { FontLoader } from "./fonts.js";
import { bindDropzone, makeHelpers } from "./helpers.js";
import { LibraryLoader } from "./libraries.js";
import { closeModal, openModal } from "./modal.js";
import { sanitizeHtml } from "./sanitize.js";
import { showToast } from "./toast.js";

const downloader = new Downloader({
  hasBridge,
  saveFilePath: BackendApi.saveFilePath,
  writeBase64File: BackendApi.writeBase64File,
  showToast,
  browserDownload,
});

// The libraries and editor modules, loaded once each for the page when first needed.
const libraries = new LibraryLoader({ document });
/** @param {string} name @returns {Promise<any>} the library's global */
const loadLibrary = (name) => libraries.load(name);

// Fonts named by documents: one loader, one style element and one set of keys for the page.
const fonts = new FontLoader({ backend: BackendApi, document });
/** @param {unknown} faces */
const injectFontFaces = (faces) => fonts.injectFontFaces(faces);
const preloadCachedFonts = () => fonts.preloadCachedFonts();
/**
 * @param {unknown} names
 * @param {(text: string) => void} [toast]
 * @param {import("./fonts.js").InstallOptions} [options]
 */
const autoInstallFonts = (names, toast, options) => fonts.autoInstallFonts(names, toast, options);
/** @param {HTMLSelectElement} select @param {(family: string) => void} [onReady] */
const fillFontSelect = (select, onReady) => fonts.fillFontSelect(select, onReady);
/** @param {() => unknown} settings */
const useFontSettings = (settings) => fonts.useSettings(settings);

/**
 * Saves a Blob to a file the user chooses; true when it was written.
 * @param {Blob} blob
 * @param {string} [name]
 */
function downloadBlob(blob, name = "document") {
  return downloader.downloadBlob(blob, name);
}

/** The `helpers` object for a view's section. @param {HTMLElement} root */
function helpersFor(root) {
  return makeHelpers(root, { showToast, downloader, loadLibrary });
}

export {
  BackendApi,
  autoInstallFonts,
  base64ToBytes,
  base64ToText,
  bindDropzone,
  blobToBase64,
  bytesToBase64,
  closeModal,
  downloadBlob,
  escapeHtml,
  fillFontSelect,
  hasBridge,
  helpersFor,
  injectFontFaces,
  invoke,
  libraries,
  loadLibrary,
  openModal,
  preloadCachedFonts,
  rejectionText,
  sanitizeHtml,
  showToast,
  sizeLabel,
  useFontSettings,
};
