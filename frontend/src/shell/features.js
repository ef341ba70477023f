import { createShellFeatures } from "../prefs/index.js";
import { preloadCachedFonts, useFontSettings } from "../services/index.js";

// Shell features that other parts of the front end add (interface language and themes, context
// menu, command palette, focus timer, update dialog, font preloading). The shell calls each hook
// of each feature, in list order, at its place in the page's start-up; every hook is optional and
// a failing hook never stops the start-up. Without features the shell keeps its French texts.

/**
 * @typedef {import("./shell.js").ShellApi} ShellApi
 * @typedef {Object} ShellFeature
 * @property {string} name
 * @property {(appId: string) => (string|undefined)} [titleFor]
 *   the current language's top-bar title for an app; the first feature that answers wins
 * @property {(shell: ShellApi) => void} [install]
 *   start-up step 2: context menu, language and theme, cached fonts
 * @property {(shell: ShellApi, launch: {withApp: boolean}) => void} [firstRun]
 *   start-up step 5: runs when the settings do not say langChosen and no launch app was given
 * @property {(info: object, shell: ShellApi) => void} [updateAvailable]
 *   the update check 2.5 s after start found an update (the update dialog)
 * @property {(shell: ShellApi) => void} [installTools]
 *   start-up step 8: focus timer and command palette
 */

// A window that is not shown draws no frame: the preload then starts after this delay.
const PRELOAD_AT_LATEST_MS = 1000;

/**
 * Fonts named by documents: the automatic installs read the page's settings, and the faces of the
 * font cache are loaded once the first frame is drawn, so that start-up never waits for them.
 * @type {ShellFeature}
 */
const fontsFeature = {
  name: "fonts",
  install: (shell) => {
    useFontSettings(() => shell.state.settings);
    let started = false;
    const preload = () => {
      if (started) return;
      started = true;
      preloadCachedFonts();
    };
    requestAnimationFrame(() => setTimeout(preload, 0));
    setTimeout(preload, PRELOAD_AT_LATEST_MS);
  },
};

/**
 * The page's features; the command palette selects a note through the notes view, loaded for it.
 * @param {import("./view-table.js").ViewTable} views
 * @returns {ShellFeature[]}
 */
function shellFeatures(views) {
  const selectNote = (id) => views.chunk("notes").then((notes) => notes?.selectNote?.(id));
  return [...createShellFeatures({ selectNote }), fontsFeature];
}

export { shellFeatures };
