// The spreadsheet's pure functions, frozen, for the tests that run in the real program.
import { chartBars, chartRows } from "./chart.js";
import { SHEET_MODELS } from "./models.js";
import { columnLetters, exportCsv, gridHtml, gridRowCount, importCsv, parseRef, statsLine } from "./sheet-logic.js";

const SHEETS_CORE = Object.freeze({
  chartBars, chartRows, columnLetters, exportCsv, gridHtml, gridRowCount, importCsv, parseRef, statsLine,
  models: SHEET_MODELS,
});

/** Publishes the core once; a second bundle on the page finds it already there. */
function publishSheetsCore() {
  if (typeof window !== "undefined" && !window.__SHEETS_CORE__) {
    Object.defineProperty(window, "__SHEETS_CORE__", { value: SHEETS_CORE, writable: false, configurable: false });
  }
}

export { SHEETS_CORE, publishSheetsCore };
