// The template library as the docs view uses it, and its pure rules for the tests in the program.
import "./templates.css";
import { BackendApi } from "../../services/index.js";
import { loadModelCatalogue, refreshModelCatalogue } from "./catalogue.js";
import { CLASSIC_TEMPLATES } from "./classic-templates.js";
import { INTL_TEMPLATES, TEMPLATE_COUNTRIES } from "./intl-templates.js";
import {
  filterEntries, fillPlaceholders, foldForSearch, libraryCounts, mergeCategories, normalizeModelCatalogue, renderLetterModel,
  renderTemplateHtml, titleSlug,
} from "./library-logic.js";
import { openTemplatePicker } from "./picker.js";

const deps = () => ({ backend: BackendApi, fetch: (url) => fetch(url), openExternal: BackendApi.openExternal });

/**
 * Opens the library over the page.
 * @param {{showToast: (text: string) => void, onSelectTemplate: (doc: {title: string, html: string}) => void}} options
 */
function openTemplateLibrary(options) {
  return openTemplatePicker(options, deps());
}

/** Starts a refresh of the letter models without waiting for it. */
function refreshTemplateCatalogue() {
  refreshModelCatalogue(deps()).catch(() => {});
}

const TEMPLATES_CORE = Object.freeze({
  fillPlaceholders, filterEntries, foldForSearch, libraryCounts, mergeCategories, normalizeModelCatalogue, renderLetterModel,
  renderTemplateHtml, titleSlug,
  loadModelCatalogue: () => loadModelCatalogue(deps()),
  classic: CLASSIC_TEMPLATES, intl: INTL_TEMPLATES, countries: TEMPLATE_COUNTRIES,
});

/** Publishes the library's rules once, for the tests that run in the real program. */
function publishTemplatesCore() {
  if (!window.__TEMPLATES_CORE__) {
    Object.defineProperty(window, "__TEMPLATES_CORE__", { value: TEMPLATES_CORE, writable: false, configurable: false });
  }
}

export { openTemplateLibrary, publishTemplatesCore, refreshTemplateCatalogue };
