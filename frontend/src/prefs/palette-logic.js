// The command palette's entries and its search, without the page. Entries carry a description of
// their action; the palette's page part carries it out. Labels made from the user's data (file
// names, contacts, notes) are plain text here and are shown as text. Pure.

/**
 * @typedef {{type: "app", id: string}
 *   | {type: "tool", tab: string}
 *   | {type: "compose", to?: string}
 *   | {type: "templates"}
 *   | {type: "cycle-theme"}
 *   | {type: "girly-theme"}
 *   | {type: "focus"}
 *   | {type: "recent", path: string}
 *   | {type: "contacts"}
 *   | {type: "note", id: unknown}} PaletteAction
 */

/**
 * @typedef {Object} PaletteEntry
 * @property {string} label
 * @property {string} category
 * @property {string} words     more text the search looks in
 * @property {PaletteAction} action
 */

const TOOLS = [
  ["Radar d’Espace Disque", "disque espace gros fichiers stockage radar", "disk"],
  ["Broyeur Cryptographique 3 Passes", "broyer effacer detruire secret shredder", "shred"],
  ["Coffre de Mots de Passe (Windows Hello)", "mdp coffre password vault hello pin", "vault"],
  ["Nettoyeur EXIF / GPS & Photo d’Identité", "exif gps identite passeport 300 dpi", "exif"],
  ["Générateur de QR Code Libre (Lien, Wi-Fi, Contact)", "qr code qrcode wifi lien vcard svg png", "qrcode"],
];

/** @type {Array<[string, string, PaletteAction]>} */
const ACTIONS = [
  ["Nouveau message e-mail", "ecrire mail email composer", { type: "compose" }],
  [
    "Bibliothèque de Modèles (CV, Lettres, Factures & Ombrelis)",
    "cv modele lettre ombrelis gratuit facture devis attestation",
    { type: "templates" },
  ],
  ["Changer de thème (Clair / Sombre / Ultra Girly)", "theme dark light clair sombre girly rose", { type: "cycle-theme" }],
  ["Activer le thème Ultra Girly 💖", "girly rose pink kawaii coeur pastel glamour", { type: "girly-theme" }],
  ["Démarrer / Pause Minuteur Focus (25 min)", "focus pomodoro timer chrono", { type: "focus" }],
];

const RECENT_COUNT = 8;
const CONTACT_COUNT = 12;
const NOTE_COUNT = 10;
const SHOWN_COUNT = 14;

const text = (value) => (value === undefined || value === null ? "" : String(value));
const records = (list) => (Array.isArray(list) ? list.filter((item) => item && typeof item === "object") : []);

/**
 * Every entry, in the palette's order: apps, toolbox tools, actions, recent files, contacts, notes.
 * @param {Object} data
 * @param {ReadonlyArray<string>} data.appIds
 * @param {Readonly<Record<string, string>>} data.appTitles   French titles
 * @param {unknown} data.recents    `RecentFile` list, newest first
 * @param {unknown} data.contacts   the page's contact list
 * @param {unknown} data.notes      the page's note list
 * @returns {PaletteEntry[]}
 */
function buildPaletteEntries({ appIds, appTitles, recents, contacts, notes }) {
  /** @type {PaletteEntry[]} */
  const entries = [];
  for (const id of appIds) {
    const title = appTitles[id];
    entries.push({ label: title, category: "Application", words: `${id} ${title}`, action: { type: "app", id } });
  }
  for (const [label, words, tab] of TOOLS) {
    entries.push({ label, category: "Boîte à outils", words, action: { type: "tool", tab } });
  }
  for (const [label, words, action] of ACTIONS) {
    entries.push({ label, category: "Action", words, action: { ...action } });
  }
  for (const file of records(recents).slice(0, RECENT_COUNT)) {
    const name = text(file.name);
    const path = text(file.path);
    entries.push({ label: name, category: "Fichier récent", words: `${name} ${path}`, action: { type: "recent", path } });
  }
  for (const contact of records(contacts).slice(0, CONTACT_COUNT)) {
    const name = text(contact.name);
    const email = text(contact.email);
    entries.push({
      label: email ? `${name} (${email})` : name,
      category: "Contact",
      words: `${name} ${email} ${text(contact.phone)}`,
      action: email ? { type: "compose", to: email } : { type: "contacts" },
    });
  }
  for (const note of records(notes).slice(0, NOTE_COUNT)) {
    const title = text(note.title);
    entries.push({
      label: title || "Note sans titre",
      category: "Note",
      words: `${title} ${text(note.body)}`,
      action: { type: "note", id: note.id },
    });
  }
  return entries;
}

/**
 * The entries the palette lists for a query: those whose label, category and words contain the
 * trimmed, lower-cased query; all of them for an empty query; at most 14.
 * @param {PaletteEntry[]} entries
 * @param {string} query
 */
function filterPaletteEntries(entries, query) {
  const needle = text(query).trim().toLowerCase();
  const matching = needle
    ? entries.filter((entry) => `${entry.label} ${entry.category} ${entry.words}`.toLowerCase().includes(needle))
    : entries;
  return matching.slice(0, SHOWN_COUNT);
}

/**
 * The selection after Arrow Down (+1) or Arrow Up (−1), going round at both ends.
 * @param {number} index
 * @param {number} step
 * @param {number} count
 */
function moveSelection(index, step, count) {
  if (count <= 0) return 0;
  return (((index + step) % count) + count) % count;
}

export { buildPaletteEntries, filterPaletteEntries, moveSelection };
