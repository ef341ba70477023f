// The shipped documents: counts, order, fields and placeholders, countries, and the quality gates
// that keep the content finished (no filler, no copied bodies).
import { test } from "node:test";
import assert from "node:assert/strict";
import { CLASSIC_TEMPLATES } from "./classic-templates.js";
import { INTL_TEMPLATES, TEMPLATE_COUNTRIES } from "./intl-templates.js";

const ALL = [...CLASSIC_TEMPLATES, ...INTL_TEMPLATES];
// The closing formulas a letter ends with: these may repeat in any number of documents.
const CLOSING_FORMULAS = new Set([
  "Veuillez agréer, Madame, Monsieur, mes salutations distinguées.",
  "Veuillez agréer, Madame, Monsieur, nos salutations distinguées.",
  "Veuillez agréer, Madame, Monsieur, l’expression de mes salutations distinguées.",
  "Je vous prie d’agréer, Madame, Monsieur, l’expression de mes salutations distinguées.",
  "Veuillez agréer, Madame, Monsieur, mes salutations distinguées.",
  "Je vous prie d’agréer, Monsieur le Maire, l’expression de ma considération distinguée.",
  "Je vous prie d’agréer, Monsieur le Préfet, l’expression de ma haute considération.",
  "Je vous prie d’agréer, Monsieur le Procureur de la République, l’expression de ma haute considération.",
  "Je vous prie d’agréer, Madame, Monsieur le Juge, l’expression de ma haute considération.",
]);
const placeholders = (html) => [...html.matchAll(/\{\{([A-Za-z0-9_]+)\}\}/g)].map((m) => m[1]);
const paragraphs = (html) => [...html.matchAll(/<p[^>]*>([\s\S]*?)<\/p>/g)].map((m) => m[1].replace(/<[^>]+>/g, "").trim());

test("counts, ids and order", () => {
  assert.equal(CLASSIC_TEMPLATES.length, 16);
  assert.equal(INTL_TEMPLATES.length, 77);
  assert.equal(TEMPLATE_COUNTRIES.length, 33);
  assert.equal(new Set(ALL.map((t) => t.id)).size, ALL.length, "ids are unique");
  assert.deepEqual(CLASSIC_TEMPLATES.map((t) => t.id), ["cv-moderne", "cv-classique-ats", "cv-etudiant", "cv-creatif-rose",
    "lettre-motivation", "facture-pro", "devis-commercial", "quittance-loyer", "attestation-honneur", "attestation-hebergement",
    "demission", "rupture-conventionnelle", "preavis-logement", "report", "meeting", "contract"]);
  const counts = {};
  for (const t of INTL_TEMPLATES) counts[t.category] = (counts[t.category] ?? 0) + 1;
  assert.deepEqual(counts, { cv: 18, business: 9, legal: 29, housing: 6, work: 7, privacy: 6, travel: 2 });
  assert.deepEqual(INTL_TEMPLATES.slice(0, 8).map((t) => t.id), ["us-resume", "us-cover-letter", "us-invoice", "us-fdcpa-debt",
    "us-fcra-dispute", "us-fcba-billing", "us-deposit-demand", "us-resignation"]);
  assert.equal(INTL_TEMPLATES.at(-1).id, "ca-unpaid-wages");
});

test("fields and placeholders", () => {
  const codes = new Set(TEMPLATE_COUNTRIES.map((c) => c.code));
  for (const t of ALL) {
    const ids = new Set((t.fields ?? []).map((field) => field.id));
    for (const key of placeholders(t.html)) assert.ok(ids.has(key), `${t.id}: {{${key}}} is a field`);
    for (const field of t.fields ?? []) assert.ok(field.label && field.placeholder, `${t.id}.${field.id} has a label and an example`);
    for (const key of ["title", "category", "categoryLabel", "badge", "shortDesc", "html"]) assert.ok(t[key], `${t.id}.${key}`);
  }
  for (const t of INTL_TEMPLATES) {
    assert.ok(t.fields.length >= 2 && t.fields.length <= 5, `${t.id}: 2 to 5 fields`);
    assert.ok(codes.has(t.country), `${t.id}: country ${t.country}`);
    for (const key of ["countryLabel", "language", "legalRef", "deliveryAdvice"]) assert.ok(t[key], `${t.id}.${key}`);
  }
  assert.deepEqual(CLASSIC_TEMPLATES.filter((t) => !t.fields).map((t) => t.id), ["report", "meeting", "contract"]);
});

test("bodies are finished and each one is its own", () => {
  const bodies = new Set();
  const shared = new Map();
  for (const t of ALL) {
    const text = t.html.replace(/<[^>]+>/g, " ");
    // Counted in UTF-8 bytes, so that a dense Japanese or Korean body weighs like a Latin one.
    assert.ok(Buffer.byteLength(text.replace(/\s+/g, " ")) >= 400, `${t.id}: a body of some substance`);
    assert.ok(!/lorem|ipsum/i.test(t.html) && !/\bTODO\b|\bTBD\b|XXX/.test(t.html), `${t.id}: no filler`);
    assert.equal((t.html.match(/\{\{/g) ?? []).length, (t.html.match(/\}\}/g) ?? []).length, `${t.id}: balanced braces`);
    assert.ok(!bodies.has(t.html), `${t.id}: body not copied`);
    bodies.add(t.html);
    // Salutations and closing formulas are short and may repeat; real paragraphs may not.
    for (const paragraph of new Set(paragraphs(t.html))) {
      if (paragraph.length < 60 || CLOSING_FORMULAS.has(paragraph)) continue;
      shared.set(paragraph, [...(shared.get(paragraph) ?? []), t.id]);
    }
  }
  for (const [paragraph, ids] of shared) assert.ok(ids.length <= 3, `paragraph shared by ${ids.join(", ")}: ${paragraph.slice(0, 60)}`);
});

test("the embedded letter models: counts, categories, fields and letters", async () => {
  const { LETTER_MODELS, embeddedCatalogue } = await import("./letter-models/index.js");
  const { normalizeModelCatalogue } = await import("./library-logic.js");
  const service = { name: "Ombrelis", siteUrl: "https://www.ombrelis.example" };
  const catalogue = embeddedCatalogue(service);
  assert.equal(normalizeModelCatalogue(catalogue, service)?.total, 207);
  assert.equal(LETTER_MODELS.filter((m) => m.jurisdiction === "FR").length, 192);
  assert.equal(LETTER_MODELS.filter((m) => m.jurisdiction === "QC").length, 15);
  assert.equal(catalogue.categories.length, 19);
  assert.equal(new Set(LETTER_MODELS.map((m) => m.category)).size, 25);
  assert.equal(new Set(LETTER_MODELS.map((m) => m.id)).size, 207, "ids are unique");
  const categoryIds = new Set(catalogue.categories.map((c) => c.id));
  for (const model of catalogue.models) {
    const ids = new Set(model.fields.map((f) => f.id));
    assert.ok(model.fields.length >= 4 && model.fields.length <= 13, `${model.id}: 4 to 13 fields`);
    assert.ok(model.tips.length >= 1 && model.tips.length <= 3, `${model.id}: 1 to 3 tips`);
    for (const key of Object.keys(model.defaults)) assert.ok(ids.has(key), `${model.id}: default ${key} is a field`);
    for (const key of placeholders(Object.values(model.letter).join("\n"))) assert.ok(ids.has(key), `${model.id}: {{${key}}} is a field`);
    assert.equal(model.category.endsWith("-qc"), model.jurisdiction === "QC", `${model.id}: -qc keys only on Québec models`);
    if (model.jurisdiction === "FR") assert.ok(categoryIds.has(model.category), `${model.id}: a listed category`);
    assert.ok(model.legalRef && model.shortDesc && model.categoryLabel, `${model.id}: described`);
    assert.equal(model.previewUrl, `https://www.ombrelis.example/modeles/${model.id}`);
  }
});

test("the letter models are finished and each one is its own", async () => {
  const { LETTER_MODELS } = await import("./letter-models/index.js");
  const seen = new Set();
  const shared = new Map();
  for (const model of LETTER_MODELS) {
    const body = model.letter.body;
    assert.ok(body.length >= 300, `${model.id}: a body of some substance`);
    assert.ok(!/lorem|ipsum/i.test(body) && !/\bTODO\b|\bTBD\b|XXX/.test(body), `${model.id}: no filler`);
    const text = Object.values(model.letter).join("\n");
    assert.equal((text.match(/\{\{/g) ?? []).length, (text.match(/\}\}/g) ?? []).length, `${model.id}: balanced braces`);
    assert.ok(!seen.has(body), `${model.id}: body not copied`);
    seen.add(body);
    for (const paragraph of new Set(body.split(/\n\s*\n/).map((p) => p.trim()))) {
      if (paragraph.length < 60 || CLOSING_FORMULAS.has(paragraph)) continue;
      shared.set(paragraph, [...(shared.get(paragraph) ?? []), model.id]);
    }
  }
  for (const [paragraph, ids] of shared) assert.ok(ids.length <= 3, `paragraph shared by ${ids.join(", ")}: ${paragraph.slice(0, 60)}`);
});
