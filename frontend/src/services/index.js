// The page services as the views and the shell use them, wired once for the page.
import { BackendApi } from "./backend.js";
import { hasBridge, invoke, rejectionText } from "./bridge.js";
import { Downloader, browserDownload } from "./download.js";
import { base64ToBytes, base64ToText, blobToBase64, bytesToBase64, escapeHtml, sizeLabel } from "./format.js";
import { bindDropzone, makeHelpers } from "./helpers.js";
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
  return makeHelpers(root, { showToast, downloader });
}

export {
  BackendApi,
  base64ToBytes,
  base64ToText,
  bindDropzone,
  blobToBase64,
  bytesToBase64,
  closeModal,
  downloadBlob,
  escapeHtml,
  hasBridge,
  helpersFor,
  invoke,
  openModal,
  rejectionText,
  sanitizeHtml,
  showToast,
  sizeLabel,
};
