// What the shell does for every view beyond switching apps: interface language and theme, the
// context menu, the command palette, the focus timer and the update dialog. They come to the
// shell as one shell feature (createShellFeatures); the home and settings views reach the theme
// and the updater through the functions below. There is one of each per page.
import "./prefs.css";
import { APP_IDS, APP_TITLES } from "../shell/apps.js";
import {
  applyLanguage,
  currentLanguage,
  installLanguage,
  languageStrings,
  showFirstRunChooser,
  titleFor,
} from "../i18n/index.js";
import { playChime } from "./chime.js";
import { ContextMenu } from "./context-menu.js";
import { FocusTimer } from "./focus-timer.js";
import { GIRLY_ICONS } from "./girly-icons.js";
import { CommandPalette } from "./palette.js";
import { ThemeController } from "./theme.js";
import { currentTheme } from "./theme-logic.js";
import { MAKER_SITE_HOST, MAKER_SITE_URL, UpdateFlow, lastCheckMessage } from "./updates.js";

/** @type {ThemeController|null} */
let theme = null;
/** @type {UpdateFlow|null} */
let updates = null;
/** @type {FocusTimer|null} */
let focusTimer = null;

const TEMPLATES_DELAY_MS = 60;

/**
 * Entry points of other views that the palette uses when they exist. Without them the palette
 * still switches to the app.
 * @typedef {Object} PaletteHooks
 * @property {(noteId: unknown) => void} [selectNote]         makes a note the notes view's current one
 */

/**
 * The shell feature of this folder, for the shell's feature list.
 * @param {PaletteHooks} [hooks]
 * @returns {import("../shell/features.js").ShellFeature[]}
 */
function createShellFeatures(hooks = {}) {
  return [
    {
      name: "interface",
      titleFor: (appId) => titleFor(appId),
      install: (shell) => installInterface(shell),
      firstRun: (shell) =>
        showFirstRunChooser({
          openModal: shell.openModal,
          closeModal: shell.closeModal,
          storeSet: shell.backend.storeSet,
          settings: shell.state.settings,
          currentLanguage,
          applyLanguage,
        }),
      updateAvailable: (info) => updates?.openDialog(info),
      installTools: (shell) => installTools(shell, hooks),
    },
  ];
}

/** Start-up step 2: the context menu, then the stored language and theme. */
function installInterface(shell) {
  const { state, backend } = shell;
  theme = new ThemeController({
    settings: () => state.settings,
    storeSet: backend.storeSet,
    showToast: shell.showToast,
    redraw: shell.redraw,
    languageStrings: () => languageStrings(),
  });
  const themeNow = theme;
  installLanguage({
    theme: { isGirly: () => themeNow.isGirly(), refreshButton: () => themeNow.refreshButton() },
    appTitle: (appId) => shell.appTitle(appId),
  });
  new ContextMenu({ labels: () => languageStrings().ctx }).install();
  applyLanguage(state.settings.lang ?? "fr");
  theme.apply();
  document.getElementById("topThemeBtn")?.addEventListener("click", () => themeNow.cycle());
  updates = new UpdateFlow({
    backend,
    update: state.update,
    showToast: shell.showToast,
    openModal: shell.openModal,
    closeModal: shell.closeModal,
    redraw: shell.redraw,
    messageLine: () => document.getElementById("sUpdMsg"),
  });
}

/** Start-up step 8: the focus timer and the command palette. */
function installTools(shell, hooks) {
  const button = document.getElementById("topFocusBtn");
  focusTimer = new FocusTimer({
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (id) => clearInterval(/** @type {number} */ (id)),
    showToast: shell.showToast,
    chime: () => playChime(),
    onChange: (label, running) => {
      if (!button) return;
      const text = button.querySelector(".vone-btn-label") ?? button;
      text.textContent = label;
      button.classList.toggle("is-active", running);
    },
  });
  const timer = focusTimer;
  button?.addEventListener("click", () => timer.toggle());
  // The right-click resets the timer; the shell's menu still opens, as on any button.
  button?.addEventListener("contextmenu", () => timer.reset());

  new CommandPalette({
    appIds: APP_IDS,
    appTitles: APP_TITLES,
    getRecents: () => shell.backend.getRecents(),
    lists: () => ({ contacts: shell.state.contacts, notes: shell.state.notes }),
    openModal: shell.openModal,
    closeModal: shell.closeModal,
    run: (action) => runPaletteAction(action, shell, hooks),
  }).install();
}

/**
 * @param {import("./palette-logic.js").PaletteAction} action
 * @param {import("../shell/shell.js").ShellApi} shell
 * @param {PaletteHooks} hooks
 */
function runPaletteAction(action, shell, hooks) {
  switch (action.type) {
    case "app":
      return shell.switchApp(action.id);
    case "tool":
      return shell.openInToolbox(action.tab);
    case "compose":
      return shell.composeMail(action.to ? { to: action.to } : {});
    case "templates":
      return openDocTemplates(shell);
    case "cycle-theme":
      return document.getElementById("topThemeBtn")?.click();
    case "girly-theme":
      return setTheme("girly");
    case "focus":
      return focusTimer?.toggle();
    case "recent":
      return shell.backend
        .readFileDirect(action.path)
        .then((file) => shell.openFileByType(file))
        .catch(() => shell.showToast("Fichier introuvable."));
    case "contacts":
      return shell.switchApp("contacts");
    case "note":
      // The note is chosen before the notes view is drawn.
      return Promise.resolve(hooks.selectNote?.(action.id)).then(() => shell.switchApp("notes"));
    default:
      return undefined;
  }
}

/** Switches to the docs view and, once it is built, opens its template library. */
function openDocTemplates(shell) {
  Promise.resolve(shell.switchApp("docs")).then(() =>
    setTimeout(() => globalThis.voneOpenDocTemplates?.(), TEMPLATES_DELAY_MS));
}

/** The page's theme, from its settings. @param {Record<string, unknown>} settings */
function themeOf(settings) {
  return currentTheme(settings);
}

/** Makes a theme the settings' theme, shows it, redraws home or settings, stores the settings. */
function setTheme(name) {
  theme?.set(name);
}

/** Shows the settings' theme and text size again (after a text-size change or a restore). */
function applyTheme() {
  theme?.apply();
}

/** Downloads and starts the new version (home banner, settings, update dialog). */
function downloadAndRunUpdate(downloadUrl) {
  return updates?.downloadAndRun(downloadUrl) ?? Promise.resolve();
}

/** The settings view's update check. */
function checkUpdatesFromSettings() {
  return updates?.checkFromSettings() ?? Promise.resolve();
}

export {
  GIRLY_ICONS,
  MAKER_SITE_HOST,
  MAKER_SITE_URL,
  applyTheme,
  checkUpdatesFromSettings,
  createShellFeatures,
  downloadAndRunUpdate,
  lastCheckMessage,
  openDocTemplates,
  setTheme,
  themeOf,
};
