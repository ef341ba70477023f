// What the home page shows, without the page: its fixed tables (quick creation, app groups, girly
// tiles, shortcuts) and the summary of the day. Pure.

/** @typedef {{app: string, title: string, hint: string}} AppCell */

/** @type {ReadonlyArray<AppCell>} */
const QUICK_CREATE = Object.freeze([
  { app: "docs", title: "Document", hint: ".docx / .md" },
  { app: "sheets", title: "Tableur", hint: ".xlsx / .csv" },
  { app: "slides", title: "Diaporama", hint: ".pptx 16:9" },
  { app: "pdf", title: "Studio PDF", hint: "Signer & éditer" },
  { app: "mail", title: "Messagerie", hint: "IMAP / SMTP" },
  { app: "photos", title: "Studio Photo", hint: "Calques & RAW" },
]);

/** @type {ReadonlyArray<{label: string, rows: ReadonlyArray<AppCell>}>} */
const APP_GROUPS = Object.freeze([
  {
    label: "Communication & Agenda",
    rows: [
      { app: "mail", title: "Messagerie", hint: "IMAP" },
      { app: "calendar", title: "Calendrier", hint: ".ics" },
      { app: "contacts", title: "Contacts", hint: ".vcf" },
      { app: "notes", title: "Notes & Tâches", hint: "Local" },
    ],
  },
  {
    label: "Bureautique",
    rows: [
      { app: "docs", title: "Écrire", hint: ".docx" },
      { app: "sheets", title: "Tableur", hint: ".xlsx" },
      { app: "slides", title: "Diaporama", hint: ".pptx" },
      { app: "pdf", title: "Éditeur PDF", hint: ".pdf" },
    ],
  },
  {
    label: "Création & Multimédia",
    rows: [
      { app: "photos", title: "Studio Photo", hint: "Calques" },
      { app: "media", title: "Lecteur Vidéo", hint: ".mp4/.mkv" },
      { app: "videoeditor", title: "Montage Vidéo", hint: "FFmpeg" },
      { app: "music", title: "Musique Hi-Fi", hint: "EQ 10" },
    ],
  },
  {
    label: "Réseau & Système",
    rows: [
      { app: "cloud", title: "Mes Clouds", hint: "Montage" },
      { app: "tvserver", title: "Serveur TV", hint: "DLNA" },
      { app: "drop", title: "Velmarix Drop", hint: "Wi-Fi QR" },
      { app: "toolbox", title: "Boîte à outils", hint: "AES / Disque" },
    ],
  },
]);

/** The girly layout's tiles: every app but home and settings, in rail order. */
/** @type {ReadonlyArray<AppCell>} */
const GIRLY_TILES = Object.freeze([
  { app: "mail", title: "Messagerie", hint: "Boîte de réception unifiée" },
  { app: "calendar", title: "Calendrier", hint: "Rendez-vous & rappels" },
  { app: "contacts", title: "Contacts", hint: "Carnet d’adresses local" },
  { app: "notes", title: "Notes & Tâches", hint: "Mémos et suivi" },
  { app: "docs", title: "Écrire", hint: "Documents .docx" },
  { app: "sheets", title: "Tableur", hint: "Feuilles .xlsx" },
  { app: "slides", title: "Diaporama", hint: "Présentations .pptx" },
  { app: "pdf", title: "Éditeur PDF", hint: "Édition & signature" },
  { app: "photos", title: "Studio Photo", hint: "Calques & retouche" },
  { app: "media", title: "Lecteur Vidéo", hint: "Vidéo tous formats" },
  { app: "videoeditor", title: "Montage Vidéo", hint: "Timeline multipiste" },
  { app: "music", title: "Musique Hi-Fi", hint: "Égaliseur 10 bandes" },
  { app: "cloud", title: "Mes Clouds", hint: "Dossiers connectés" },
  { app: "tvserver", title: "Serveur TV", hint: "Diffusion DLNA locale" },
  { app: "drop", title: "Velmarix Drop", hint: "Partage Wi-Fi QR Code" },
  { app: "toolbox", title: "Boîte à outils", hint: "Utilitaires & coffre" },
]);

/** @type {ReadonlyArray<[string, string]>} */
const SHORTCUTS = Object.freeze([
  ["Recherche universelle", "Ctrl + K"],
  ["Ouvrir un fichier par glisser", "Déposer"],
  ["Minuteur Focus", "25:00"],
]);

const RECENTS_SHOWN = 6;

const pad = (n) => String(n).padStart(2, "0");

/** The local calendar day of a moment, YYYY-MM-DD (the calendar's own "today"). @param {Date} date */
function localDayKey(date) {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** Today in French: short weekday, day, short month ("lun. 9 mars"). @param {Date} date */
function frenchDayLabel(date) {
  return date.toLocaleDateString("fr-FR", { weekday: "short", day: "numeric", month: "short" });
}

const records = (list) => (Array.isArray(list) ? list.filter((item) => item && typeof item === "object") : []);
const text = (value) => (value === undefined || value === null ? "" : String(value));

/**
 * The agenda line: the day's events in list order, each its time and title, joined by " • ";
 * the empty text when there is none.
 * @param {unknown} events  the calendar's events
 * @param {string} day      YYYY-MM-DD
 * @param {string} emptyText
 */
function agendaLine(events, day, emptyText) {
  const today = records(events).filter((event) => event.date === day);
  if (today.length === 0) return emptyText;
  return today.map((event) => `${text(event.time)} ${text(event.title)}`.trim()).join(" • ");
}

/** The tasks not done. @param {unknown} tasks */
function openTaskCount(tasks) {
  return records(tasks).filter((task) => task.done !== true).length;
}

/**
 * The recent files the home page lists: the first six that have a path.
 * @param {unknown} recents
 * @returns {Array<{path: string, name: string}>}
 */
function recentsToShow(recents) {
  return records(recents)
    .filter((file) => typeof file.path === "string" && file.path !== "")
    .slice(0, RECENTS_SHOWN)
    .map((file) => ({ path: file.path, name: text(file.name) || file.path }));
}

/** The memory use as a whole per cent between 0 and 100 (0 when unknown). @param {unknown} summary */
function memoryPercent(summary) {
  const value = Number(summary && typeof summary === "object" ? /** @type {any} */ (summary).memPct : 0);
  return Number.isFinite(value) ? Math.min(100, Math.max(0, Math.round(value))) : 0;
}

/**
 * The home banner's update, or null when there is none to show (none found, or postponed).
 * @param {{info: {updateAvailable?: boolean}|null, postponed: boolean}} update
 */
function bannerUpdate(update) {
  return update?.info?.updateAvailable === true && !update.postponed ? update.info : null;
}

export {
  APP_GROUPS,
  GIRLY_TILES,
  QUICK_CREATE,
  SHORTCUTS,
  agendaLine,
  bannerUpdate,
  frenchDayLabel,
  localDayKey,
  memoryPercent,
  openTaskCount,
  recentsToShow,
};
