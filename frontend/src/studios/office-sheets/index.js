// The spreadsheet editor as a classic script: window.renderOfficeSheetsTool(root, helpers) mounts
// the same editor as the sheets view into any element and returns its handle.
import { BackendApi, fillFontSelect } from "../../services/index.js";
import { publishSheetsCore } from "../../views/sheets/core.js";
import { mountSheetsEditor } from "../../views/sheets/editor.js";

publishSheetsCore();

/** @param {HTMLElement} root @param {{showToast: (text: string) => void}} helpers */
window.renderOfficeSheetsTool = (root, helpers) =>
  mountSheetsEditor(root, { backend: BackendApi, showToast: (text) => helpers?.showToast?.(text), fillFontSelect });
