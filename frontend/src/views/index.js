import { createCalendarView } from "./calendar/index.js";
import { createCloudView } from "./cloud/index.js";
import { createContactsView } from "./contacts/index.js";
import { createDocsView } from "./docs/index.js";
import { createDropView } from "./drop/index.js";
import { homeView } from "./home/index.js";
import { createMailView } from "./mail/index.js";
import { createMediaView } from "./media/index.js";
import { createMusicView } from "./music/index.js";
import { createNotesView } from "./notes/index.js";
import { createPhotosView } from "./photos/index.js";
import { createSettingsView } from "./settings/index.js";
import { sheetsView } from "./sheets/index.js";
import { slidesView } from "./slides/index.js";
import { createToolboxView } from "./toolbox/index.js";
import { createTvServerView } from "./tvserver/index.js";
import { videoEditorView } from "./videoeditor/index.js";

// The views of the 18 apps, by app id. The shell builds a view the first time its app is shown
// (`build`, which may return a handle of entry points) and redraws the views that have `render`
// at every visit. An app without an entry keeps its section empty. See frontend/README.md.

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

/** @type {Partial<Record<string, ViewDefinition>>} */
const VIEWS = {
  home: homeView,
  mail: createMailView(),
  media: createMediaView(),
  music: createMusicView(),
  calendar: createCalendarView(),
  cloud: createCloudView(),
  contacts: createContactsView(),
  docs: createDocsView(),
  drop: createDropView(),
  notes: createNotesView(),
  photos: createPhotosView(),
  settings: createSettingsView(),
  sheets: sheetsView,
  slides: slidesView,
  toolbox: createToolboxView(),
  tvserver: createTvServerView(),
  videoeditor: videoEditorView,
};

export { VIEWS };
