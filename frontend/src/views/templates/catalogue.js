// The letter-model catalogue of the page: one value for the whole page, loaded from the back end's
// cache or the embedded copy, and refreshed from the companion service.
import { COMPANION } from "./companion.js";
import { normalizeModelCatalogue } from "./library-logic.js";

/** @type {any} */
let pageCatalogue = null;

const normalize = (value) => normalizeModelCatalogue(value, COMPANION);

/** Parses a catalogue text; null for anything that is not a catalogue. */
function parseCatalogue(text) {
  try {
    return normalize(JSON.parse(text));
  } catch {
    return null;
  }
}

/** A catalogue served over HTTP, or null. */
async function fetchCatalogue(fetcher, url) {
  try {
    const answer = await fetcher(url);
    return answer.ok ? normalize(await answer.json()) : null;
  } catch {
    return null;
  }
}

/**
 * The page's catalogue, else the back end's cache, else the embedded copy; every failure silent.
 * @param {{backend: any, fetch: typeof fetch}} deps
 */
async function loadModelCatalogue({ backend, fetch: fetcher }) {
  if (pageCatalogue) return pageCatalogue;
  try {
    const text = await backend.getCachedOmbrelisModels();
    const cached = typeof text === "string" ? parseCatalogue(text) : null;
    if (cached) return (pageCatalogue = cached);
  } catch {
    // no cache: the embedded copy follows
  }
  const embedded = await fetchCatalogue(fetcher, "./data/ombrelis-models.json");
  if (embedded) pageCatalogue = embedded;
  return pageCatalogue;
}

/**
 * Fetches the newest catalogue through the back end, else directly from the service.
 * @param {{backend: any, fetch: typeof fetch}} deps
 * @returns {Promise<{ok: boolean, catalog: any, error?: string}>}
 */
async function refreshModelCatalogue({ backend, fetch: fetcher }) {
  let firstError;
  try {
    const text = await backend.fetchOmbrelisModels();
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch (error) {
      firstError = String(error?.message ?? error);
    }
    if (firstError === undefined) {
      const catalog = normalize(parsed);
      if (!catalog) return { ok: false, catalog: pageCatalogue, error: "Catalogue vide." };
      pageCatalogue = catalog;
      return { ok: true, catalog };
    }
  } catch (error) {
    firstError = typeof error === "string" ? error : String(error?.message ?? error);
  }
  const direct = await fetchCatalogue(fetcher, COMPANION.catalogueUrl);
  if (direct) {
    pageCatalogue = direct;
    return { ok: true, catalog: direct };
  }
  return { ok: false, catalog: pageCatalogue, error: firstError };
}

export { loadModelCatalogue, refreshModelCatalogue };
