// The settings view's rules without the page: the format groups, the font counts, the backup
// file's name and filter, and the texts that depend on a reply. Pure.

/** The six groups of the default-apps card: title and the file-association category shown. */
const EXTENSION_GROUPS = Object.freeze([
  { title: "📕 Documents PDF", cat: "pdf" },
  { title: "📝 Textes & Word", cat: "docs" },
  { title: "📊 Tableurs Excel", cat: "sheets" },
  { title: "📽️ Diaporamas", cat: "slides" },
  { title: "🖼️ Photos & Images", cat: "image" },
  { title: "🎬 Vidéos & Musique", cat: "media" },
]);

/**
 * The extensions of each group, in the order of the back end's table.
 * @param {unknown} rows  the rows {ext, cat, desc} of `sys_supported_extensions`
 * @returns {Array<{title: string, items: Array<{ext: string, desc: string}>}>}
 */
function groupExtensions(rows) {
  const list = Array.isArray(rows) ? rows.filter((row) => row && typeof row === "object") : [];
  return EXTENSION_GROUPS.map(({ title, cat }) => ({
    title,
    items: list
      .filter((row) => row.cat === cat)
      .map((row) => ({ ext: String(row.ext ?? ""), desc: String(row.desc ?? "") })),
  }));
}

/**
 * The catalogue's families ready offline (cached) and in all.
 * @param {unknown} catalog  the entries {name, category, hint, cached} of `fonts_list_catalog`
 */
function fontCounts(catalog) {
  const list = Array.isArray(catalog) ? catalog.filter((entry) => entry && typeof entry === "object") : [];
  return { cached: list.filter((entry) => entry.cached === true).length, total: list.length };
}

const REGISTERED_TOAST = "Formats prêts sur ce système !";

/**
 * The default-apps message after "Préparer les formats": the number of formats and the toast's
 * text with a lower-case first letter, or the failure text when the reply says so.
 * @param {{ok?: unknown, registeredCount?: unknown}} reply
 */
function registrationMessage(reply) {
  if (reply?.ok !== true) return "Impossible d’enregistrer les formats.";
  const lowered = REGISTERED_TOAST.charAt(0).toLowerCase() + REGISTERED_TOAST.slice(1);
  return `✅ ${reply.registeredCount} ${lowered}`;
}

/** The filter of the backup's save and open dialogs. */
const BACKUP_FILTER = Object.freeze({ name: "Sauvegarde Velmarix", extensions: Object.freeze(["json"]) });

/**
 * The backup file name proposed for a moment: its date in UTC (shortly after local midnight in a
 * time zone ahead of UTC, that is still the day before).
 * @param {Date} date
 */
function backupFileName(date) {
  return `Sauvegarde-Velmarix-${date.toISOString().slice(0, 10)}.json`;
}

/** The text-size choices. */
const TEXT_SIZES = Object.freeze([
  ["normal", "Normale"],
  ["large", "Grande (confort des yeux)"],
  ["xlarge", "Très grande"],
]);

/** The theme buttons. */
const THEME_BUTTONS = Object.freeze([
  ["sThmLight", "light", "☀️ Clair"],
  ["sThmDark", "dark", "🌙 Sombre"],
  ["sThmGirly", "girly", "💖 Ultra Girly"],
]);

/**
 * The font-pack download, one family at a time: the message before each family, then the end.
 * @param {number} index  from 1
 * @param {number} total
 * @param {string} name
 */
function fontProgressMessage(index, total, name) {
  return `⏳ Téléchargement des polices libres (${index}/${total}) : ${name}…`;
}

export {
  BACKUP_FILTER,
  EXTENSION_GROUPS,
  REGISTERED_TOAST,
  TEXT_SIZES,
  THEME_BUTTONS,
  backupFileName,
  fontCounts,
  fontProgressMessage,
  groupExtensions,
  registrationMessage,
};
