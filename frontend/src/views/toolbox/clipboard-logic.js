// Pure rules of the clipboard history (the store document "clipboard"): what a new copy does to
// the list, and the order pinned first, then at most 50 unpinned ones, newest first.

const MAX_TEXT = 12000;
const MAX_UNPINNED = 50;

/**
 * @typedef {{id: string, text: string, pinned: boolean, at: string}} ClipEntry
 */

/** Anything but a list is an empty history. @param {unknown} value @returns {ClipEntry[]} */
function historyFrom(value) {
  return Array.isArray(value) ? value.filter((entry) => entry && typeof entry === "object") : [];
}

/** The form a copied text is kept in. @param {string} text */
function cutText(text) {
  return String(text).slice(0, MAX_TEXT);
}

/** Pinned entries in their order, then the first 50 unpinned ones. @param {ClipEntry[]} list */
function ordered(list) {
  return [...list.filter((entry) => entry.pinned), ...list.filter((entry) => !entry.pinned).slice(0, MAX_UNPINNED)];
}

/**
 * The history after a clipboard read. Texts are compared after the cut, so a long text copied
 * again is recognised as the one already kept.
 * @param {ClipEntry[]} list
 * @param {string} lastSeen the last clipboard text the toolbox saw (already cut)
 * @param {unknown} text the clipboard's text
 * @param {Date} now
 * @returns {{list: ClipEntry[], lastSeen: string}|null} null when nothing changes
 */
function recordCopy(list, lastSeen, text, now) {
  if (typeof text !== "string" || !text.trim()) return null;
  const kept = cutText(text);
  if (kept === lastSeen) return null;
  const previous = list.find((entry) => entry.text === kept);
  const entry = { id: `c_${now.getTime()}`, text: kept, pinned: Boolean(previous?.pinned), at: now.toISOString() };
  return { list: ordered([entry, ...list.filter((other) => other.text !== kept)]), lastSeen: kept };
}

/** "🧹 Nettoyer": only the pinned entries stay. @param {ClipEntry[]} list */
function pinnedOnly(list) {
  return list.filter((entry) => entry.pinned);
}

/** "📌 Garder" / "Détacher". @param {ClipEntry[]} list @param {string} id */
function togglePinned(list, id) {
  return ordered(list.map((entry) => (entry.id === id ? { ...entry, pinned: !entry.pinned } : entry)));
}

export { MAX_TEXT, MAX_UNPINNED, cutText, historyFrom, ordered, pinnedOnly, recordCopy, togglePinned };
