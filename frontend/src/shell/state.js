// The page's shared state: the documents loaded at start-up, which the views read and change
// (each view writes its whole document back with storeSet after a change), and the update check.
import { mergeMailPrefs, mergeSettings } from "./startup-data.js";

/**
 * @typedef {Object} ShellState
 * @property {Record<string, unknown>} settings   store document "settings"
 * @property {object[]} events                    store document "calendar"
 * @property {object[]} contacts
 * @property {object[]} notes
 * @property {object[]} tasks
 * @property {Record<string, unknown>} mailPrefs  store document "mail_prefs"
 * @property {object[]} mailDrafts
 * @property {object[]} mailOutbox
 * @property {{info: object|null, postponed: boolean}} update  last update check, "Plus tard"
 */

/** @returns {ShellState} */
function createShellState() {
  return {
    settings: mergeSettings(null),
    events: [],
    contacts: [],
    notes: [],
    tasks: [],
    mailPrefs: mergeMailPrefs(null),
    mailDrafts: [],
    mailOutbox: [],
    update: { info: null, postponed: false },
  };
}

export { createShellState };
