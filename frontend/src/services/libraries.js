// The page's libraries and editor modules, each loaded the first time something needs it. They are
// the same embedded classic scripts the page used to list in its markup (their digests stay in the
// security policy); a script element is added once per library, and every caller gets the global
// the script defines, so that the home starts without compiling 1.4 MB it does not use.
import { installOfflineOcr } from "./ocr.js";

/**
 * @typedef {Object} LibraryEntry
 * @property {string} src     the script's path, relative to the page
 * @property {string} global  the name the script defines on window
 * @property {() => void} [ready]  runs once the script has run, before any caller gets the global
 */

/** @type {Readonly<Record<string, LibraryEntry>>} */
const LIBRARIES = Object.freeze({
  jszip: { src: "./vendor/jszip.min.js", global: "JSZip" },
  purify: { src: "./vendor/purify.min.js", global: "DOMPurify" },
  "pdf-lib": { src: "./vendor/pdf-lib.min.js", global: "PDFLib" },
  pdfjs: { src: "./vendor/pdf.min.js", global: "pdfjsLib" },
  qrcode: { src: "./vendor/qrcode.js", global: "qrcode" },
  // Text recognition is wrapped so that it takes its files from the front end, never the network.
  tesseract: { src: "./vendor/tesseract.min.js", global: "Tesseract", ready: installOfflineOcr },
  "pdf-studio": { src: "./modules/pdf-studio.js", global: "renderPdfStudioPro" },
  "exif-studio": { src: "./modules/exif-studio.js", global: "renderExifStudio" },
  "id-photo-studio": { src: "./modules/id-photo-studio.js", global: "renderIdPhotoStudio" },
  "office-docs": { src: "./modules/office-docs.js", global: "renderOfficeDocsTool" },
  "office-slides": { src: "./modules/office-slides.js", global: "renderOfficeSlidesTool" },
});

/**
 * Loads scripts into a document, once each.
 */
class LibraryLoader {
  /** @type {Map<string, Promise<any>>} */
  #loading = new Map();
  #document;
  #entries;

  /**
   * @param {{document: Document, entries?: Readonly<Record<string, LibraryEntry>>}} options
   */
  constructor({ document, entries = LIBRARIES }) {
    this.#document = document;
    this.#entries = entries;
  }

  /** The global of a library already loaded, else undefined. @param {string} name */
  loaded(name) {
    const entry = this.#entries[name];
    return entry ? /** @type {any} */ (this.#document.defaultView)?.[entry.global] : undefined;
  }

  /**
   * The library's global, its script added to the page the first time. Rejects when the name is
   * unknown, the script fails to load, or it ran without defining its global; a later call tries
   * again.
   * @param {string} name
   * @returns {Promise<any>}
   */
  load(name) {
    let loading = this.#loading.get(name);
    if (!loading) {
      loading = this.#add(name);
      this.#loading.set(name, loading);
      loading.catch(() => this.#loading.delete(name));
    }
    return loading;
  }

  /** @param {string} name */
  #add(name) {
    const entry = this.#entries[name];
    if (!entry) return Promise.reject(new Error(`unknown library: ${name}`));
    const present = this.loaded(name);
    if (present !== undefined) return Promise.resolve(present);
    return new Promise((resolve, reject) => {
      const script = this.#document.createElement("script");
      script.src = entry.src;
      script.dataset.voneLibrary = name;
      script.addEventListener("load", () => {
        entry.ready?.();
        const global = this.loaded(name);
        if (global === undefined) {
          script.remove();
          reject(new Error(`${entry.src} defined no ${entry.global}`));
        } else resolve(global);
      }, { once: true });
      script.addEventListener("error", () => {
        script.remove();
        reject(new Error(`${entry.src} could not be loaded`));
      }, { once: true });
      this.#document.head.append(script);
    });
  }
}

export { LIBRARIES, LibraryLoader };
