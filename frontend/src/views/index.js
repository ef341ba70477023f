import { homeView } from "./home/index.js";

// The views of the 18 apps, by app id. The shell builds a view the first time its app is shown
// (`build`, which may return a handle of entry points) and redraws the views that have `render`
// at every visit. An app without an entry keeps its section empty. See frontend/README.md.
//
// Only the home is part of the page's first script: every other view is a chunk of its own,
// compiled the first time its app is opened, so that the home is drawn before the rest is read.
// VIEW_LIBRARIES names the libraries (services/libraries.js) a view needs before it is built,
// loaded beside its chunk; a library a view uses only for some actions is loaded by those actions.

/**
 * @typedef {import("../shell/shell.js").ViewContext} ViewContext
 * @typedef {Object} ViewDefinition
 * @property {(section: HTMLElement, ctx: ViewContext) => (object|void)} [build]
 *   called once per page (twice only for a view the shell rebuilds); returns the view's handle
 * @property {(section: HTMLElement, ctx: ViewContext) => void} [render]
 *   called at every switch to the app (home, mail, calendar, contacts, notes, settings)
 * @property {(ctx: ViewContext) => Promise<unknown>} [refresh]
 *   mail: the first refresh at start-up
 * @property {(message: object, ctx: ViewContext) => void} [showMessage]
 *   mail: an opened .eml message becomes the selected message
 * @property {(text: string, ctx: ViewContext) => void} [importCalendarText]
 *   calendar: an opened .ics file
 * @property {(text: string, ctx: ViewContext) => void} [importVcardText]
 *   contacts: an opened .vcf file
 * @property {(noteId: unknown) => void} [selectNote]
 *   notes: makes a note the current one before the switch (the command palette)
 */

/** @type {Readonly<Record<string, () => Promise<ViewDefinition>>>} */
const VIEW_LOADERS = Object.freeze({
  mail: () => import("./mail/index.js").then((m) => m.createMailView()),
  calendar: () => import("./calendar/index.js").then((m) => m.createCalendarView()),
  contacts: () => import("./contacts/index.js").then((m) => m.createContactsView()),
  notes: () => import("./notes/index.js").then((m) => m.createNotesView()),
  docs: () => import("./docs/index.js").then((m) => m.createDocsView()),
  sheets: () => import("./sheets/index.js").then((m) => m.sheetsView),
  slides: () => import("./slides/index.js").then((m) => m.slidesView),
  pdf: () => import("./pdf/index.js").then((m) => m.pdfView),
  photos: () => import("./photos/index.js").then((m) => m.createPhotosView()),
  media: () => import("./media/index.js").then((m) => m.createMediaView()),
  videoeditor: () => import("./videoeditor/index.js").then((m) => m.videoEditorView),
  music: () => import("./music/index.js").then((m) => m.createMusicView()),
  cloud: () => import("./cloud/index.js").then((m) => m.createCloudView()),
  tvserver: () => import("./tvserver/index.js").then((m) => m.createTvServerView()),
  drop: () => import("./drop/index.js").then((m) => m.createDropView()),
  toolbox: () => import("./toolbox/index.js").then((m) => m.createToolboxView()),
  settings: () => import("./settings/index.js").then((m) => m.settingsView),
});

/** @type {Readonly<Record<string, readonly string[]>>} */
const VIEW_LIBRARIES = Object.freeze({
  // Mail and documents are cleaned by sanitizeHtml, which falls back to a plainer cleaner without it.
  mail: ["purify"],
  docs: ["office-docs", "purify"],
  slides: ["office-slides"],
  pdf: ["pdf-studio"],
  tvserver: ["qrcode"],
  drop: ["qrcode"],
  toolbox: ["qrcode"],
});

/** The views compiled with the page's first script. @type {Readonly<Record<string, ViewDefinition>>} */
const FIRST_VIEWS = Object.freeze({ home: homeView });

export { FIRST_VIEWS, VIEW_LIBRARIES, VIEW_LOADERS };
