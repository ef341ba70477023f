// What the page reads at start-up, and how stored values are merged with their defaults. Pure.

/** Front-end settings before anything is stored ("lang" is added when merging). */
const SETTINGS_DEFAULTS = Object.freeze({
  dark: false,
  textSize: "normal",
  autoCheckUpdates: true,
  autoDownloadFonts: true,
});

/** Mail preferences before anything is stored. */
const MAIL_PREFS_DEFAULTS = Object.freeze({
  checkIntervalMin: 0,
  checkIntervalSec: 10,
  messageLimit: 40,
  confirmDelete: true,
  addSigNew: true,
  addSigReply: true,
  // A message loads no remote image (a tracking pixel) until the user allows it.
  blockRemoteImages: true,
  readerTextSize: "normal",
  rules: Object.freeze([]),
});

function isPlainObject(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// A copy that the views may change without touching the frozen defaults.
function copyOf(value) {
  return structuredClone(value);
}

/**
 * The settings object of the page: defaults, then lang "fr", then every stored key (keys the back
 * end writes, such as "hkcuRegistered", stay in the object and are written back by later saves).
 * A stored value that is not an object adds nothing.
 */
function mergeSettings(stored) {
  return { ...copyOf(SETTINGS_DEFAULTS), lang: "fr", ...(isPlainObject(stored) ? stored : {}) };
}

/** The mail preferences: defaults overlaid by the stored object. */
function mergeMailPrefs(stored) {
  return { ...copyOf(MAIL_PREFS_DEFAULTS), ...(isPlainObject(stored) ? stored : {}) };
}

/** A stored list, or [] when the stored value is not an array. */
function asList(stored) {
  return Array.isArray(stored) ? stored : [];
}

/**
 * The eight store documents read at start: key, the state field that receives it, the fallback
 * sent to the back end, and how the value read becomes the page's value.
 */
const STORE_DOCUMENTS = Object.freeze([
  { key: "calendar", field: "events", fallback: () => [], merge: asList },
  { key: "contacts", field: "contacts", fallback: () => [], merge: asList },
  { key: "notes", field: "notes", fallback: () => [], merge: asList },
  { key: "tasks", field: "tasks", fallback: () => [], merge: asList },
  { key: "settings", field: "settings", fallback: () => copyOf(SETTINGS_DEFAULTS), merge: mergeSettings },
  { key: "mail_prefs", field: "mailPrefs", fallback: () => copyOf(MAIL_PREFS_DEFAULTS), merge: mergeMailPrefs },
  { key: "mail_drafts", field: "mailDrafts", fallback: () => [], merge: asList },
  { key: "mail_outbox", field: "mailOutbox", fallback: () => [], merge: asList },
]);

/**
 * Reads the eight documents in parallel; a failed read gives the fallback.
 * @param {(key: string, fallback: unknown) => Promise<unknown>} storeGet
 * @returns {Promise<Record<string, unknown>>} state field -> value
 */
async function loadStoreDocuments(storeGet) {
  const values = await Promise.all(
    STORE_DOCUMENTS.map(async ({ key, fallback, merge }) => {
      let stored;
      try {
        stored = await storeGet(key, fallback());
      } catch {
        stored = fallback();
      }
      return merge(stored);
    }),
  );
  return Object.fromEntries(STORE_DOCUMENTS.map(({ field }, i) => [field, values[i]]));
}

/**
 * Launch parameters of an extra window: the launch record set by the window, and for each key the
 * page URL's query as a fallback.
 * @param {unknown} launch   window.__VONE_LAUNCH__
 * @param {string} search    location.search
 * @returns {{app: unknown, media: unknown, start: number}}
 */
function readLaunchParameters(launch, search) {
  const record = isPlainObject(launch) ? launch : {};
  const query = new URLSearchParams(search || "");
  const start = Number(record.t ?? query.get("t") ?? 0);
  return {
    app: record.app || query.get("app") || null,
    media: record.media || query.get("media") || null,
    start: Number.isFinite(start) ? start : 0,
  };
}

export {
  MAIL_PREFS_DEFAULTS,
  SETTINGS_DEFAULTS,
  STORE_DOCUMENTS,
  asList,
  loadStoreDocuments,
  mergeMailPrefs,
  mergeSettings,
  readLaunchParameters,
};
