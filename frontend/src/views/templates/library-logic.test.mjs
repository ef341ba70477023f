import { test } from "node:test";
import assert from "node:assert/strict";
import {
  MAX_RESULTS, fillPlaceholders, filterEntries, foldForSearch, isHttpsUrl, libraryCounts, mergeCategories, normalizeModelCatalogue,
  renderLetterModel, renderTemplateHtml, titleSlug,
} from "./library-logic.js";

const SERVICE = { name: "Ombrelis", siteUrl: "https://www.ombrelis.example" };

test("placeholders: typed value, other case, default, default of other case, then the key", () => {
  const cases = [
    ["{{senderName}}", { senderName: "  Ana  " }, {}, "Ana"],
    ["{{senderName}}", { SENDERNAME: "Ana" }, {}, "Ana"],
    ["{{senderName}}", { senderName: "   ", SenderName: "Bo" }, {}, "Bo"],
    ["{{senderName}}", { senderName: " \t " }, { senderName: "Jean Dupont" }, "[Jean Dupont]"],
    ["{{senderName}}", {}, { SenderName: "Jean" }, "[Jean]"],
    ["{{senderName}}", {}, { senderName: "", SENDERNAME: "X" }, "[]"],
    ["{{city}} et {{zip}}", {}, null, "[city] et [zip]"],
    ["<b>{{a}}</b> {{ b }}", { a: "x" }, {}, "<b>x</b> {{ b }}"],
  ];
  for (const [text, values, defaults, expected] of cases) {
    assert.equal(fillPlaceholders(text, values, defaults, false), expected, text);
  }
  // Only the replacement is escaped, brackets included; the surrounding markup stays.
  assert.equal(fillPlaceholders("<p>{{a}}{{b}}</p>", { a: "<i>&'\"" }, { b: "<x>" }, true),
    "<p>&lt;i&gt;&amp;&#39;&quot;[&lt;x&gt;]</p>");
});

test("a template's unfilled fields show their example, else their label", () => {
  const template = {
    html: "<p>{{name}} — {{city}} — {{other}}</p>",
    fields: [{ id: "name", label: "Nom", placeholder: "Camille" }, { id: "city", label: "Ville", placeholder: "" }],
  };
  assert.equal(renderTemplateHtml(template, { name: "<Zoé>" }), "<p>&lt;Zoé&gt; — [Ville] — [other]</p>");
  assert.equal(renderTemplateHtml({ html: "{{x}}" }, {}), "[x]");
});

test("letter models: parts in order, each only when present, escaped, body split in paragraphs", () => {
  const model = {
    title: "Résiliation",
    legalRef: "Art. L215-10 C. conso",
    deliveryMode: "LRAR",
    defaults: { name: "Jean" },
    letter: {
      sender: "{{name}}\n1 rue A  ",
      recipient: "Service client",
      date: "",
      subject: "Résiliation de {{contract}}",
      body: "Madame,\n\n  Je résilie <tout>.  \n\n\n",
      signatory: "{{name}}",
    },
  };
  const today = new Date(2026, 11, 14);
  assert.equal(renderLetterModel(model, { contract: "l’abonnement" }, today),
    "<p>[Jean]<br>1 rue A</p><p style=\"text-align:right\">Service client</p>"
    + "<p style=\"text-align:right\"><em>Fait le 14 décembre 2026</em></p><h2>Objet : Résiliation de l’abonnement</h2>"
    + "<p><em>Référence légale : Art. L215-10 C. conso • Envoi conseillé : LRAR</em></p><hr>"
    + "<p>Madame,</p><p>Je résilie &lt;tout&gt;.</p><p style=\"text-align:right\"><strong>[Jean]</strong></p>");
  // No letter, no legal reference, no delivery: the title as subject, an empty paragraph as body.
  assert.equal(renderLetterModel({ title: "Sans lettre" }, {}, today),
    "<p style=\"text-align:right\"><em>Fait le 14 décembre 2026</em></p><h2>Objet : Sans lettre</h2><hr><p></p>");
  const noDelivery = renderLetterModel({ title: "T", legalRef: "Loi", letter: { date: "Paris, le 2 mai" } }, {}, today);
  assert.ok(noDelivery.includes("<em>Paris, le 2 mai</em>") && noDelivery.includes("Référence légale : Loi</em>"));
  // A malformed model is read as texts: nothing throws, numbers and objects count as empty.
  assert.equal(renderLetterModel({ title: 5, letter: { body: 7, sender: { a: 1 } } }, {}, today),
    "<p style=\"text-align:right\"><em>Fait le 14 décembre 2026</em></p><h2>Objet : </h2><hr><p></p>");
});

test("catalogues: only objects with models, the stored total ignored, defaults filled", () => {
  for (const value of [null, "x", [], {}, { models: [] }, { models: {} }]) assert.equal(normalizeModelCatalogue(value, SERVICE), null);
  const catalogue = normalizeModelCatalogue({ total: 999, categories: "no", models: [{ id: "a" }, { id: "b" }] }, SERVICE);
  assert.deepEqual(catalogue, {
    version: "1.0", source: "Ombrelis.example", sourceUrl: "https://www.ombrelis.example", generatedAt: "", total: 2,
    categories: [], models: [{ id: "a" }, { id: "b" }],
  });
});

test("document titles from entry titles", () => {
  const cases = [
    ["CV Moderne 2 colonnes — Complet & Professionnel", "cv-moderne-2-colonnes-complet-professionnel"],
    ["Lettre de Préavis Logement", "lettre-de-preavis-logement"],
    ["!!! ??? …", "modele"],
    ["", "modele"],
    ["a".repeat(70), "a".repeat(60)],
    ["Ça coûte — Déjà", "ca-coute-deja"],
  ];
  for (const [title, slug] of cases) assert.equal(titleSlug(title), slug, title);
});

const families = {
  classic: [
    { id: "c1", title: "CV Moderne", category: "cv", categoryLabel: "CV & Candidature", badge: "CV Pro", shortDesc: "" },
    { id: "c2", title: "Facture", category: "business", categoryLabel: "Gestion", badge: "Compta", shortDesc: "" },
  ],
  intl: [
    { id: "ca-resume", title: "Resume", country: "CA", countryLabel: "Canada", category: "cv", categoryLabel: "Resume (Canada)", badge: "CV", language: "EN" },
    { id: "br-cdc", title: "Direito de arrependimento", country: "BR", countryLabel: "Brasil", category: "legal", categoryLabel: "Consumidor (BR)", legalRef: "Crédito" },
  ],
  models: [
    { id: "m1", title: "Caution non rendue", category: "logement", categoryLabel: "Logement & Caution", jurisdiction: "FR" },
    { id: "m2", title: "Dépôt de garantie", category: "logement-qc", categoryLabel: "Logement (QC)", jurisdiction: "QC" },
    { id: "m3", title: "Sans juridiction", category: "cv", categoryLabel: "Autre label" },
  ],
};
const ids = (entries) => entries.map((entry) => entry.item.id);
const filter = (changes) => ({ scope: "all", category: "all", country: "all", query: "", ...changes });

test("filtering by scope, country, category and accent-free search", () => {
  const cases = [
    [{}, ["c1", "c2", "ca-resume", "br-cdc", "m1", "m2", "m3"]],
    [{ scope: "classic" }, ["c1", "c2"]],
    [{ scope: "fr" }, ["m1", "m3"]],
    [{ scope: "qc" }, ["m2"]],
    // A country shows only that country's international templates, whatever the scope.
    [{ scope: "qc", country: "CA" }, ["ca-resume"]],
    [{ country: "BR" }, ["br-cdc"]],
    [{ category: "cv" }, ["c1", "ca-resume", "m3"]],
    [{ query: "  CREDITO " }, ["br-cdc"]],
    [{ query: "caution" }, ["m1"]],
    [{ query: "dépôt" }, ["m2"]],
    [{ query: "zzz" }, []],
  ];
  for (const [changes, expected] of cases) assert.deepEqual(ids(filterEntries(families, filter(changes))), expected, JSON.stringify(changes));
  assert.equal(foldForSearch("Élève Crédito"), "eleve credito");
});

test("at most 300 results", () => {
  const many = { classic: [], intl: [], models: Array.from({ length: 450 }, (_, i) => ({ id: `m${i}`, title: "Lettre" })) };
  const shown = filterEntries(many, filter({}));
  assert.equal(shown.length, MAX_RESULTS);
  assert.equal(shown.at(-1).item.id, "m299");
});

test("categories merge in family order, each keeping the label of its first entry", () => {
  assert.deepEqual(mergeCategories(families), [
    { id: "cv", label: "CV & Candidature" }, { id: "business", label: "Gestion" }, { id: "legal", label: "Consumidor (BR)" },
    { id: "logement", label: "Logement & Caution" }, { id: "logement-qc", label: "Logement (QC)" },
  ]);
  assert.deepEqual(libraryCounts(families), { classic: 2, intl: 2, models: 3, fr: 2, qc: 1, all: 7 });
});

test("only https pages are opened", () => {
  const cases = [["https://www.ombrelis.example/m/1", true], ["http://x.example", false], ["file:///etc/passwd", false],
    ["javascript:alert(1)", false], ["", false], [42, false]];
  for (const [url, expected] of cases) assert.equal(isHttpsUrl(url), expected, String(url));
});
