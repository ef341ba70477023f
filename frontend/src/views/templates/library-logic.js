// The template library's rules, without the page: catalogue reading, placeholder filling, the two
// renderings, searching and filtering, the category list and the document title.

const PLACEHOLDER = /\{\{([A-Za-z0-9_]+)\}\}/g;
const HTML_ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
/** The most entries the list shows at once. */
const MAX_RESULTS = 300;

/** @param {unknown} value */
const escapeHtml = (value) => String(value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);

/** A catalogue value read as text: anything that is not a text counts as empty. */
const textOf = (value) => (typeof value === "string" ? value : "");

/**
 * A catalogue from outside (the back end's cache, the embedded copy, the network), or null when it
 * has no models. Only the shape is checked here; each model is read field by field where it is used.
 * @param {unknown} value
 * @param {{name: string, siteUrl: string}} service
 */
function normalizeModelCatalogue(value, service) {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const models = /** @type {any} */ (value).models;
  if (!Array.isArray(models) || models.length === 0) return null;
  const raw = /** @type {any} */ (value);
  const host = service.siteUrl.replace(/^https?:\/\//, "").replace(/[/:].*$/, "");
  const ending = host.includes(".") ? host.slice(host.lastIndexOf(".")) : "";
  return {
    version: typeof raw.version === "string" ? raw.version : "1.0",
    source: typeof raw.source === "string" ? raw.source : `${service.name}${ending}`,
    sourceUrl: typeof raw.sourceUrl === "string" ? raw.sourceUrl : service.siteUrl,
    generatedAt: typeof raw.generatedAt === "string" ? raw.generatedAt : "",
    total: models.length,
    categories: Array.isArray(raw.categories) ? raw.categories : [],
    models,
  };
}

/**
 * The first key of map equal to key ignoring case (and accepted by `accept`).
 * @param {Record<string, unknown>|null|undefined} map @param {string} key
 */
function caseInsensitiveKey(map, key, accept = () => true) {
  const lower = key.toLowerCase();
  return Object.keys(map ?? {}).find((candidate) => candidate.toLowerCase() === lower && accept(map[candidate]));
}

/**
 * Fills each {{key}}: the typed value, the typed value under another case, the default, the default
 * under another case, else the key itself, the last three in brackets. Only replacements are escaped.
 * @param {string} text
 * @param {Record<string, unknown>} values
 * @param {Record<string, unknown>|null} defaults
 * @param {boolean} escape
 */
function fillPlaceholders(text, values, defaults, escape) {
  const typed = (value) => typeof value === "string" && value.trim() !== "";
  return textOf(text).replace(PLACEHOLDER, (_, key) => {
    let replacement;
    const other = caseInsensitiveKey(values, key, typed);
    if (typed(values?.[key])) replacement = String(values[key]).trim();
    else if (other !== undefined) replacement = String(values[other]).trim();
    else if (textOf(defaults?.[key]) !== "") replacement = `[${defaults[key]}]`;
    else {
      const otherDefault = caseInsensitiveKey(defaults, key);
      replacement = otherDefault !== undefined ? `[${textOf(defaults[otherDefault])}]` : `[${key}]`;
    }
    return escape ? escapeHtml(replacement) : replacement;
  });
}

/** The fields of a catalogue entry, each read as texts; anything else is dropped. @param {any} entry */
function fieldsOf(entry) {
  if (!Array.isArray(entry?.fields)) return [];
  return entry.fields
    .filter((field) => field && typeof field === "object" && textOf(field.id) !== "")
    .map((field) => ({ id: textOf(field.id), label: textOf(field.label), placeholder: textOf(field.placeholder) }));
}

/** A classic or international template filled with the typed values; examples stand in for the rest. */
function renderTemplateHtml(template, values) {
  const defaults = {};
  for (const field of fieldsOf(template)) defaults[field.id] = field.placeholder || field.label;
  return fillPlaceholders(textOf(template.html), values, defaults, true);
}

/** "14 décembre 2026" */
function frenchLongDate(date) {
  return date.toLocaleDateString("fr-FR", { day: "numeric", month: "long", year: "numeric" });
}

/** Escaped lines of a letter part joined with line breaks. */
const formatLines = (text) => text.split("\n").map((line) => escapeHtml(line.trimEnd())).join("<br>");

/**
 * A letter model as an HTML letter: sender, recipient, date, subject, legal basis, body, signatory.
 * @param {any} model
 * @param {Record<string, unknown>} values
 * @param {Date} [today]
 */
function renderLetterModel(model, values, today = new Date()) {
  const defaults = model?.defaults && typeof model.defaults === "object" ? model.defaults : null;
  const letter = model?.letter && typeof model.letter === "object" ? model.letter : { subject: textOf(model?.title) };
  const fill = (text) => fillPlaceholders(textOf(text), values, defaults, false);
  const sender = fill(letter.sender);
  const recipient = fill(letter.recipient);
  const signatory = fill(letter.signatory);
  const body = fill(letter.body);
  const subject = fill(textOf(letter.subject) || textOf(model?.title));
  const date = fill(textOf(letter.date) || `Fait le ${frenchLongDate(today)}`);
  const parts = [];
  if (sender) parts.push(`<p>${formatLines(sender)}</p>`);
  if (recipient) parts.push(`<p style="text-align:right">${formatLines(recipient)}</p>`);
  if (date) parts.push(`<p style="text-align:right"><em>${formatLines(date)}</em></p>`);
  parts.push(`<h2>Objet : ${formatLines(subject)}</h2>`);
  const legalRef = textOf(model?.legalRef);
  if (legalRef) {
    const delivery = textOf(model?.deliveryMode);
    parts.push(`<p><em>Référence légale : ${escapeHtml(legalRef)}${delivery ? ` • Envoi conseillé : ${escapeHtml(delivery)}` : ""}</em></p>`);
  }
  parts.push("<hr>");
  const paragraphs = body.split(/\n[ \t]*\n/).map((paragraph) => paragraph.trim()).filter((paragraph) => paragraph !== "");
  parts.push(...(paragraphs.length > 0 ? paragraphs.map((paragraph) => `<p>${formatLines(paragraph)}</p>`) : ["<p></p>"]));
  if (signatory) parts.push(`<p style="text-align:right"><strong>${formatLines(signatory)}</strong></p>`);
  return parts.join("");
}

/** Lower case, accents removed: how every searched text is compared. @param {unknown} text */
function foldForSearch(text) {
  return textOf(text).toLowerCase().normalize("NFD").replace(/[\u0300-\u036f]/g, "");
}

/** The document title made from an entry's title: "cv-moderne-2-colonnes…", at most 60 characters. */
function titleSlug(title) {
  const slug = foldForSearch(title).replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "").slice(0, 60);
  return slug || "modele";
}

const isQuebec = (model) => textOf(model?.jurisdiction) === "QC";

/**
 * The entries the list shows, in family order (classic, international, models), at most 300.
 * @param {{classic: any[], intl: any[], models: any[]}} families
 * @param {{scope: string, category: string, country: string, query: string}} filter
 * @returns {{kind: "classic"|"intl"|"ombrelis", item: any}[]}
 */
function filterEntries(families, filter) {
  const query = foldForSearch(filter.query.trim());
  const matches = (...texts) => query === "" || texts.some((text) => foldForSearch(text).includes(query));
  const inCategory = (item) => filter.category === "all" || textOf(item?.category) === filter.category;
  const countryChosen = filter.country !== "all";
  const results = [];
  if ((filter.scope === "all" || filter.scope === "classic") && !countryChosen) {
    for (const item of families.classic) {
      if (inCategory(item) && matches(item.title, item.shortDesc, item.categoryLabel, item.badge)) results.push({ kind: "classic", item });
    }
  }
  if (filter.scope === "all" || filter.scope === "intl" || countryChosen) {
    for (const item of families.intl) {
      if (countryChosen && item.country !== filter.country) continue;
      if (inCategory(item) && matches(item.title, item.shortDesc, item.countryLabel, item.legalRef, item.badge, item.language)) {
        results.push({ kind: "intl", item });
      }
    }
  }
  if ((filter.scope === "all" || filter.scope === "fr" || filter.scope === "qc") && !countryChosen) {
    for (const item of families.models) {
      if (filter.scope === "fr" && isQuebec(item)) continue;
      if (filter.scope === "qc" && !isQuebec(item)) continue;
      if (inCategory(item) && matches(item?.title, item?.shortDesc, item?.categoryLabel, item?.legalRef)) {
        results.push({ kind: "ombrelis", item });
      }
    }
  }
  return results.slice(0, MAX_RESULTS);
}

/**
 * The category selector's entries: classic categories, then those first met among the
 * international templates, then among the models, each with the label of its first entry.
 * @returns {{id: string, label: string}[]}
 */
function mergeCategories(families) {
  const seen = new Map();
  for (const family of [families.classic, families.intl, families.models]) {
    for (const item of family) {
      const id = textOf(item?.category);
      if (id !== "" && !seen.has(id)) seen.set(id, textOf(item.categoryLabel) || id);
    }
  }
  return [...seen].map(([id, label]) => ({ id, label }));
}

/** The counts the header and the scope buttons show. */
function libraryCounts(families) {
  const quebec = families.models.filter(isQuebec).length;
  return {
    classic: families.classic.length,
    intl: families.intl.length,
    models: families.models.length,
    fr: families.models.length - quebec,
    qc: quebec,
    all: families.classic.length + families.intl.length + families.models.length,
  };
}

/** Only web pages over https are handed to the desktop's opener. @param {unknown} url */
function isHttpsUrl(url) {
  try {
    return new URL(textOf(url)).protocol === "https:";
  } catch {
    return false;
  }
}

export {
  MAX_RESULTS,
  escapeHtml,
  fieldsOf,
  fillPlaceholders,
  filterEntries,
  foldForSearch,
  frenchLongDate,
  isHttpsUrl,
  isQuebec,
  libraryCounts,
  mergeCategories,
  normalizeModelCatalogue,
  renderLetterModel,
  renderTemplateHtml,
  textOf,
  titleSlug,
};
