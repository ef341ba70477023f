// The tools part of the studio, installed into a studio the documents part has built: tools and
// editors, page helpers, exports and document tools, joined to the studio through its hooks.

import { createDocTools } from "./doc-tools.js";
import { createEditors } from "./editors.js";
import { createExports } from "./exports.js";
import { createPageHelpers } from "./page-helpers.js";
import { createTools } from "./tools.js";

const MAKER_WEB_HOST = typeof __VONE_MAKER_WEB_HOST__ === "string" ? __VONE_MAKER_WEB_HOST__ : "www.velmarix.example";

/** @param {HTMLElement} root @param {any} helpers @param {any} api */
export function installTools(root, helpers, api) {
  api.linkDefault = `https://${MAKER_WEB_HOST}/`;
  const editors = createEditors(root, api);
  const tools = createTools(root, api, editors);
  api.setMode = tools.setMode;
  const pageHelpers = createPageHelpers(root, helpers, api);
  api.parapheAllPages = pageHelpers.parapheAllPages;
  api.insertTodayDate = pageHelpers.insertTodayDate;
  const exportsPart = createExports(root, helpers, api);
  const docTools = createDocTools(root, helpers, api, exportsPart.renderer);

  const withTab = (tab, run) => () => { api.showTab(tab); run(); };
  const actions = {
    "mode-text": () => tools.setMode("text"),
    "mode-edit-text": () => tools.setMode("edit-text"),
    "mode-sig": () => tools.setMode("sig"),
    "mode-image": () => tools.setMode("image"),
    "mode-stamp": () => tools.setMode("stamp"),
    "mode-link": () => tools.setMode("link"),
    "mode-note": () => tools.setMode("note"),
    "insert-table": () => tools.setMode("table"),
    "insert-chart": () => editors.openChartEditorModal(null),
    "insert-date": pageHelpers.insertTodayDate,
    "paraphe-all": pageHelpers.parapheAllPages,
    "dup-item": () => tools.itemAction("dup"),
    "del-item": () => tools.itemAction("del"),
    "bring-front": () => tools.itemAction("front"),
    "send-back": () => tools.itemAction("back"),
    "center-h": () => tools.itemAction("center-h"),
    "tab-pro-ocr": withTab("pro", docTools.runOcr),
    "redact-emails": withTab("sec", pageHelpers.redactEmails),
    "redact-phones": withTab("sec", pageHelpers.redactPhones),
    sanitize: withTab("sec", docTools.sanitize),
  };

  Object.assign(api.hooks, {
    afterRedraw: () => { pageHelpers.refreshCommentsList(); tools.syncSelection(); },
    onNewDocument: () => { docTools.renderAttachments(); editors.closeInline(); },
    applyStyle: tools.applyStyle,
    menuAction: (act) => {
      const run = actions[act];
      if (!run) return false;
      run();
      return true;
    },
  });
  root.querySelector("[data-itab='pro']")?.addEventListener("click", () => pageHelpers.refreshCommentsList());
  Object.assign(api, { tools, editors, pageHelpers, exports: exportsPart, docTools });
  // Under test automation only, the live studio, so end-to-end tests can read its items and pages.
  if (navigator.webdriver) Object.defineProperty(window, "__PDF_STUDIO_TEST__", { value: api, configurable: true });
}
