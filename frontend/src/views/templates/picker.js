// The template library's modal window: filters, the result list, the detail pane with its pre-fill
// fields, and the opening of the chosen entry in the docs editor. Every catalogue text enters the
// page as text: the catalogue may come from the network.
import { el } from "../../services/dom.js";
import { CLASSIC_TEMPLATES } from "./classic-templates.js";
import { COMPANION } from "./companion.js";
import { INTL_TEMPLATES, TEMPLATE_COUNTRIES } from "./intl-templates.js";
import { loadModelCatalogue, refreshModelCatalogue } from "./catalogue.js";
import {
  fieldsOf, filterEntries, isHttpsUrl, isQuebec, libraryCounts, mergeCategories, renderLetterModel, renderTemplateHtml,
  textOf, titleSlug,
} from "./library-logic.js";

const BACKDROP_ID = "voneTplModalBack";
const SYNC_LABEL = "🔄 Récupérer depuis Ombrelis";
const MODEL_FIELDS_SHOWN = 8;

/**
 * Opens the library; onSelectTemplate receives {title, html} of the entry opened.
 * @param {{showToast: (text: string) => void, onSelectTemplate: (doc: {title: string, html: string}) => void}} options
 * @param {{backend: any, fetch: typeof fetch, openExternal: (url: string) => unknown}} deps
 */
async function openTemplatePicker({ showToast, onSelectTemplate }, deps) {
  document.getElementById(BACKDROP_ID)?.remove();
  const backdrop = el("div", { id: BACKDROP_ID, class: "vtl-back" });
  const box = el("div", { class: "vtl-box", role: "dialog", "aria-modal": "true" });
  backdrop.append(box);
  document.body.append(backdrop);
  const close = () => backdrop.remove();
  backdrop.addEventListener("click", (event) => {
    if (event.target === backdrop) close();
  });

  const state = {
    catalogue: null,
    scope: "all",
    category: "all",
    country: "all",
    query: "",
    selection: { kind: "classic", item: CLASSIC_TEMPLATES[0] },
    values: /** @type {Record<string, string>} */ ({}),
  };
  const models = () => (Array.isArray(state.catalogue?.models) ? state.catalogue.models : []);
  const families = () => ({ classic: CLASSIC_TEMPLATES, intl: INTL_TEMPLATES, models: models() });

  // Header.
  const title = el("h2", { class: "vtl-title" });
  title.innerHTML = "📚 Bibliothèque de Modèles — CV, Classiques &amp; Ombrelis";
  const status = el("div", { class: "vtl-status" }, "Chargement des modèles…");
  const syncButton = el("button", { type: "button", class: "vone-btn vtl-sync", title: "Télécharger les derniers modèles types publiés sur Ombrelis" }, SYNC_LABEL);
  const siteButton = el("button", { type: "button", class: "vone-btn vtl-site" }, "🌐 Ombrelis");
  const closeButton = el("button", { type: "button", class: "vone-btn vtl-close", "aria-label": "Fermer" }, "✕");
  const header = el("div", { class: "vtl-head" }, el("div", { class: "vtl-head-text" }, title, status),
    el("div", { class: "vtl-head-buttons" }, syncButton, siteButton, closeButton));

  // Filters.
  const search = el("input", { type: "search", class: "vone-input vtl-search",
    placeholder: "Rechercher (CV, USA, Canada, UK, España, Germany, fianza, FDCPA, caution…)" });
  const countrySelect = el("select", { class: "vone-select vtl-country" }, el("option", { value: "all" }, "🌍 Tous pays (Intl)"),
    ...TEMPLATE_COUNTRIES.map(({ code, label }) => el("option", { value: code }, label)));
  const categorySelect = el("select", { class: "vone-select vtl-category" });
  const scopeButtons = Object.fromEntries(["all", "classic", "intl", "fr", "qc"].map((scope) => [scope,
    el("button", { type: "button", class: "vone-btn vtl-scope", "data-scope": scope })]));
  const filters = el("div", { class: "vtl-filter-rows" }, el("div", { class: "vtl-filters" }, search, countrySelect, categorySelect),
    el("div", { class: "vtl-filters vtl-scopes" }, ...Object.values(scopeButtons)));

  const list = el("div", { class: "vtl-list" });
  const detail = el("div", { class: "vtl-detail" });
  box.append(header, filters, el("div", { class: "vtl-body" }, list, detail));

  function drawStatusAndFilters() {
    const counts = libraryCounts(families());
    status.textContent = `✓ ${counts.classic} CV & classiques + ${counts.intl} modèles USA/CA/UK/ES/EU + ${counts.models} Ombrelis`;
    scopeButtons.all.textContent = `Tout (${counts.all})`;
    scopeButtons.classic.innerHTML = `💼 CV &amp; Classiques (${counts.classic})`;
    scopeButtons.intl.textContent = `🌍 International (${counts.intl})`;
    scopeButtons.fr.textContent = `⚖️ Ombrelis FR (${counts.fr})`;
    scopeButtons.qc.textContent = `🍁 Québec (${counts.qc})`;
    const categories = mergeCategories(families());
    if (!categories.some(({ id }) => id === state.category)) state.category = "all";
    categorySelect.replaceChildren(el("option", { value: "all" }, "Toutes catégories"),
      ...categories.map(({ id, label }) => el("option", { value: id }, label)));
    categorySelect.value = state.category;
  }

  const isSelected = (entry) => entry.kind === state.selection.kind && entry.item === state.selection.item;

  function drawList() {
    for (const [scope, button] of Object.entries(scopeButtons)) button.classList.toggle("vtl-active", scope === state.scope);
    countrySelect.value = state.country;
    const entries = filterEntries(families(), state);
    if (entries.length === 0) {
      list.replaceChildren(el("p", { class: "vtl-empty" }, "Aucun modèle ne correspond à votre recherche."));
      return;
    }
    list.replaceChildren(...entries.map((entry) => {
      const badge = entry.kind === "ombrelis" ? (isQuebec(entry.item) ? "🍁 QC" : "⚖️ FR") : textOf(entry.item.badge);
      const button = el("button", { type: "button", class: `vtl-entry${isSelected(entry) ? " vtl-selected" : ""}` },
        el("span", { class: "vtl-entry-head" }, el("strong", {}, textOf(entry.item?.title)), el("span", { class: "vtl-badge" }, badge)),
        el("span", { class: "vtl-entry-desc" }, textOf(entry.item?.shortDesc)));
      button.addEventListener("click", () => {
        state.selection = entry;
        state.values = {};
        drawList();
        drawDetail();
      });
      return button;
    }));
  }

  function drawDetail() {
    const { kind, item } = state.selection;
    const badge = kind === "ombrelis" ? (isQuebec(item) ? "🍁 Québec" : "⚖️ Ombrelis")
      : kind === "intl" ? `${textOf(item.badge)} • ${textOf(item.language)}` : textOf(item.badge);
    const parts = [
      el("span", { class: "vtl-badge" }, badge),
      el("div", { class: "vtl-detail-category" }, textOf(item?.categoryLabel)),
      el("h3", { class: "vtl-detail-title" }, textOf(item?.title)),
      el("p", { class: "vtl-detail-desc" }, textOf(item?.shortDesc)),
    ];
    const legalRef = textOf(item?.legalRef);
    if (kind !== "classic" && legalRef) {
      const advice = kind === "intl" ? textOf(item.deliveryAdvice) : textOf(item.deliveryMode);
      parts.push(el("div", { class: "vtl-legal" }, el("strong", {}, "📜 Base légale :"), " ", legalRef,
        ...(advice ? [el("br"), el("strong", {}, "📮 Conseil / Envoi :"), " ", advice] : [])));
    }
    const fields = fieldsOf(item).slice(0, kind === "ombrelis" ? MODEL_FIELDS_SHOWN : undefined);
    if (fields.length > 0) {
      parts.push(el("div", { class: "vtl-prefill" }, el("strong", {}, "✏️ Pré-remplissage rapide (facultatif) :"),
        ...fields.map((field) => {
          const input = el("input", { type: "text", class: "vone-input", placeholder: field.placeholder, "data-field": field.id });
          input.value = state.values[field.id] ?? "";
          input.addEventListener("input", () => { state.values[field.id] = input.value; });
          return el("label", { class: "vtl-field" }, el("span", {}, field.label), input);
        })));
    }
    const tips = kind === "ombrelis" && Array.isArray(item?.tips) ? item.tips.map(textOf).filter((tip) => tip !== "") : [];
    if (tips.length > 0) {
      parts.push(el("div", { class: "vtl-tips" }, el("strong", {}, "💡 Conseils Ombrelis :"),
        el("ul", {}, ...tips.map((tip) => el("li", {}, tip)))));
    }
    const openButton = el("button", { type: "button", class: "vone-btn vone-btn-primary vtl-open" }, "✨ Ouvrir ce modèle dans Écrire (.docx / PDF)");
    openButton.addEventListener("click", () => {
      const html = kind === "ombrelis" ? renderLetterModel(item, state.values) : renderTemplateHtml(item, state.values);
      close();
      onSelectTemplate({ title: titleSlug(item?.title), html });
      showToast(`Modèle « ${textOf(item?.title)} » ouvert dans Écrire !`);
    });
    const actions = el("div", { class: "vtl-actions" }, openButton);
    // Only an https page goes to the desktop's opener: a downloaded catalogue could name anything.
    if (kind === "ombrelis" && isHttpsUrl(item?.previewUrl)) {
      const preview = el("button", { type: "button", class: "vone-btn vtl-preview" }, "🌐 Ouvrir la fiche complète sur Ombrelis");
      preview.addEventListener("click", () => { Promise.resolve(deps.openExternal(item.previewUrl)).catch(() => {}); });
      actions.append(preview);
    }
    parts.push(actions);
    detail.replaceChildren(...parts);
  }

  function useCatalogue(catalogue) {
    state.catalogue = catalogue;
    drawStatusAndFilters();
    drawList();
  }

  search.addEventListener("input", () => {
    state.query = search.value;
    drawList();
  });
  countrySelect.addEventListener("change", () => {
    state.country = countrySelect.value;
    if (state.country !== "all") state.scope = "intl";
    drawList();
  });
  categorySelect.addEventListener("change", () => {
    state.category = categorySelect.value;
    drawList();
  });
  for (const [scope, button] of Object.entries(scopeButtons)) {
    button.addEventListener("click", () => {
      state.scope = scope;
      if (scope !== "intl") state.country = "all";
      drawList();
    });
  }
  closeButton.addEventListener("click", close);
  siteButton.addEventListener("click", () => { Promise.resolve(deps.openExternal(COMPANION.modelsPageUrl)).catch(() => {}); });
  syncButton.addEventListener("click", async () => {
    syncButton.disabled = true;
    syncButton.textContent = "⏳ Récupération…";
    const answer = await refreshModelCatalogue(deps);
    syncButton.disabled = false;
    syncButton.textContent = SYNC_LABEL;
    if (answer.ok) {
      useCatalogue(answer.catalog);
      showToast(`✅ ${answer.catalog.total} modèles récupérés depuis Ombrelis !`);
    } else {
      showToast(`ℹ️ Catalogue hors-ligne utilisé (${state.catalogue?.total ?? 0} modèles prêts).`);
    }
  });

  state.catalogue = await loadModelCatalogue(deps);
  drawStatusAndFilters();
  drawList();
  drawDetail();
  refreshModelCatalogue(deps).then((answer) => {
    if (answer.ok && backdrop.isConnected) useCatalogue(answer.catalog);
  });
}

export { openTemplatePicker };
