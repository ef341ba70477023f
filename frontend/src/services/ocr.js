// Offline text recognition. The OCR library would otherwise load its worker, its recognition core
// and its language data from a public network; here they come from the front end's own files and
// nothing is cached in the webview's storage.

const OCR_FOLDER = "vendor/tesseract";

/**
 * The library options that keep every OCR file local.
 * @param {string} baseUrl  the page's base URL (document.baseURI)
 */
function offlineOcrOptions(baseUrl) {
  const folder = new URL(`${OCR_FOLDER}/`, baseUrl).href;
  return {
    workerPath: `${folder}worker.min.js`,
    corePath: `${folder}core`,
    langPath: `${folder}lang`,
    cacheMethod: "none",
    gzip: true,
    // The worker is started from its own URL on our origin instead of a blob: wrapper.
    workerBlobURL: false,
  };
}

/**
 * Wraps the library's global so that every caller, the modules included, gets the local files
 * whatever options it passes: the paths cannot be pointed elsewhere.
 * @param {any} library  window.Tesseract
 * @param {string} baseUrl
 */
function offlineTesseract(library, baseUrl) {
  const local = offlineOcrOptions(baseUrl);
  return Object.freeze({
    ...library,
    createWorker: (langs, oem, options = {}, config = {}) =>
      library.createWorker(langs, oem, { ...options, ...local }, config),
    recognize: (image, langs, options = {}) => library.recognize(image, langs, { ...options, ...local }),
    detect: (image, options = {}) => library.detect(image, { ...options, ...local }),
  });
}

/** Replaces window.Tesseract by its offline form, once, when the library script has loaded. */
function installOfflineOcr() {
  const library = globalThis.Tesseract;
  if (!library || library.__voneOffline) return;
  globalThis.Tesseract = Object.freeze({ ...offlineTesseract(library, document.baseURI), __voneOffline: true });
}

export { installOfflineOcr, offlineOcrOptions, offlineTesseract };
