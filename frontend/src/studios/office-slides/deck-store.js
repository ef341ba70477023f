// The deck in the webview's local storage: read at start, written whole after every change.

import { defaultDeck, parseStoredDeck } from "./layouts.js";

const STORAGE_KEY = "velmarix_office_slides_v1";

/**
 * The stored deck, or the default deck when none is stored, the text is not JSON or it has no slide.
 * @param {Storage|undefined} storage
 */
function loadDeck(storage) {
  let text = null;
  try {
    text = storage?.getItem(STORAGE_KEY) ?? null;
  } catch {
    // A storage the page may not read counts as an empty one.
  }
  return parseStoredDeck(text) ?? defaultDeck();
}

/**
 * Writes the deck; the decoded pictures live elsewhere, so only the items' data URLs are written.
 * A refused write (the quota, with large pictures) is ignored: the deck then lives in memory only.
 * @param {Storage|undefined} storage @param {object} deck
 */
function saveDeck(storage, deck) {
  try {
    storage?.setItem(STORAGE_KEY, JSON.stringify(deck));
  } catch {
    // Nothing to tell the user: the editor goes on with the deck in memory.
  }
}

export { STORAGE_KEY, loadDeck, saveDeck };
