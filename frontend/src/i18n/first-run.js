// The language chooser shown at the first start: choosing in the list shows the language at once,
// and "Continuer" keeps it. Closing the dialog by its backdrop keeps nothing, so the chooser comes
// back at the next start.
import { LANGUAGES } from "./languages.js";

const CHOOSER_HTML = `
<div class="vone-first-lang">
  <div class="vone-first-lang-globe" aria-hidden="true">🌍</div>
  <h2 class="vone-first-lang-title">Choisissez votre langue / Choose your language</h2>
  <p class="vone-first-lang-hint">Vous pourrez la changer à tout moment dans <b>Paramètres</b>.</p>
  <select id="firstLangSel" class="vone-select" aria-label="Langue / Language"></select>
  <button type="button" id="firstLangOk" class="vone-btn vone-btn-primary">✓ Continuer / Continue</button>
</div>`;

/**
 * @typedef {Object} FirstRunServices
 * @property {(html: string) => HTMLElement} openModal
 * @property {() => void} closeModal
 * @property {(key: string, value: unknown) => Promise<unknown>} storeSet
 * @property {Record<string, unknown>} settings   the page's settings document
 * @property {() => string} currentLanguage
 * @property {(code: string) => unknown} applyLanguage
 */

/** @param {FirstRunServices} services */
function showFirstRunChooser({ openModal, closeModal, storeSet, settings, currentLanguage, applyLanguage }) {
  const box = openModal(CHOOSER_HTML);
  const select = /** @type {HTMLSelectElement} */ (box.querySelector("#firstLangSel"));
  fillLanguageSelect(select, currentLanguage());
  select.addEventListener("change", () => applyLanguage(select.value));
  box.querySelector("#firstLangOk")?.addEventListener("click", () => {
    settings.lang = select.value;
    settings.langChosen = true;
    applyLanguage(select.value);
    closeModal();
    storeSet("settings", settings).catch(() => {});
  });
}

/**
 * Fills a select with the interface languages and selects one.
 * @param {HTMLSelectElement} select
 * @param {string} selected
 */
function fillLanguageSelect(select, selected) {
  select.replaceChildren(
    ...LANGUAGES.map(({ code, label }) => {
      const option = select.ownerDocument.createElement("option");
      option.value = code;
      option.textContent = label;
      option.selected = code === selected;
      return option;
    }),
  );
}

export { fillLanguageSelect, showFirstRunChooser };
