// The embedded catalogue of letter models: the page's copy when no newer one has been fetched.
import { HOUSING_SCHOOL } from "./housing-school.js";
import { LIFE } from "./life.js";
import { CATEGORIES } from "./model-kit.js";
import { MONEY } from "./money.js";
import { PROTECTION } from "./protection.js";
import { QUEBEC } from "./quebec.js";
import { RIGHTS } from "./rights.js";
import { WORK_HEALTH } from "./work-health.js";

// The day this copy of the catalogue was written; a fixed text keeps the built front end reproducible.
const CATALOGUE_DATE = "2026-12-14T00:00:00Z";

const LETTER_MODELS = [...RIGHTS, ...HOUSING_SCHOOL, ...PROTECTION, ...WORK_HEALTH, ...MONEY, ...LIFE, ...QUEBEC];

/**
 * The catalogue as the companion service serves it.
 * @param {{name: string, siteUrl: string}} service
 */
function embeddedCatalogue(service) {
  return {
    version: "1.0",
    source: service.name,
    sourceUrl: service.siteUrl,
    generatedAt: CATALOGUE_DATE,
    total: LETTER_MODELS.length,
    categories: CATEGORIES,
    models: LETTER_MODELS.map((model) => ({ ...model, previewUrl: `${service.siteUrl}/modeles/${model.id}` })),
  };
}

export { LETTER_MODELS, embeddedCatalogue };
