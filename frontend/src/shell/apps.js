// The 18 applications of the rail, in rail order, with the French titles of the top bar.

const APP_IDS = Object.freeze([
  "home", "mail", "calendar", "contacts", "notes", "docs", "sheets", "slides", "pdf",
  "photos", "media", "videoeditor", "music", "cloud", "tvserver", "drop", "toolbox", "settings",
]);

// Shown in the top bar when the interface language has no title of its own for the app.
const APP_TITLES = Object.freeze({
  home: "Accueil",
  mail: "Messagerie",
  calendar: "Calendrier",
  contacts: "Contacts",
  notes: "Notes & Tâches",
  docs: "Écrire — Documents",
  sheets: "Tableur",
  slides: "Diaporama",
  pdf: "Éditeur PDF",
  photos: "Visionneuse & Retouche Photo",
  media: "Lecteur Vidéo",
  videoeditor: "Montage Vidéo Multipiste",
  music: "Musique Hi-Fi Puriste",
  cloud: "Mes Clouds (OneDrive, Google Drive…)",
  tvserver: "Serveur TV & Maison (DLNA / Web)",
  drop: "Velmarix Drop — Pont PC ↔ Téléphone",
  toolbox: "Boîte à outils",
  settings: "Paramètres",
});

/** Views redrawn from the page's state at every visit; the others are built once. */
const REDRAWN_APPS = Object.freeze(["home", "mail", "calendar", "contacts", "notes", "settings"]);

/** @param {unknown} id */
function isAppId(id) {
  return typeof id === "string" && APP_IDS.includes(id);
}

export { APP_IDS, APP_TITLES, REDRAWN_APPS, isAppId };
