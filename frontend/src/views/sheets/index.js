// The sheets view: the spreadsheet editor in the section `view-sheets`. Its handle opens .xlsx files
// by path and CSV or TSV texts for the shell.
import { BackendApi, fillFontSelect } from "../../services/index.js";
import { publishSheetsCore } from "./core.js";
import { mountSheetsEditor } from "./editor.js";

/** The sheets view, for the shell's view table. */
const sheetsView = {
  /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
  build(section, ctx) {
    publishSheetsCore();
    return mountSheetsEditor(section, { backend: ctx.backend ?? BackendApi, showToast: ctx.helpers?.showToast ?? ctx.showToast,
      fillFontSelect });
  },
};

export { sheetsView };
