// The shell's context menu without the page: which entries a right-click offers, and where the
// menu goes so that it stays inside the window. Pure.

/**
 * Where the right-click happened, as the page sees it.
 * @typedef {Object} MenuTarget
 * @property {boolean} [onPhotoCanvas]   the photo studio's canvas, which has its own menu
 * @property {boolean} [inMiniPlayer]
 * @property {boolean} [isVideo]
 * @property {boolean} [inRailButton]
 * @property {boolean} [editable]        an input, a text area or editable content
 * @property {boolean} [looping]         the video loops
 */

/**
 * @typedef {Object} MenuEntry
 * @property {string} id     the action the page runs
 * @property {string} label
 */

/**
 * The entries for a right-click, or null when the shell leaves the event to the page.
 * @param {MenuTarget} target
 * @param {import("../i18n/strings.js").ContextMenuStrings} ctx  the current language's labels
 * @returns {MenuEntry[]|null}
 */
function menuEntriesFor(target, ctx) {
  if (target.onPhotoCanvas) return null;
  if (target.inMiniPlayer) {
    return [
      { id: "player-detach", label: "🗗 Détacher dans une nouvelle fenêtre" },
      { id: "player-toggle", label: ctx.playPause },
      { id: "player-open", label: "↗ Ouvrir en grand" },
      { id: "player-stop", label: "✕ Arrêter la lecture" },
    ];
  }
  if (target.isVideo) {
    return [
      { id: "video-detach", label: "🗗 Détacher dans une nouvelle fenêtre" },
      { id: "video-toggle", label: ctx.playPause },
      { id: "video-loop", label: target.looping ? `${ctx.loop} ✓` : ctx.loop },
      { id: "video-mute", label: ctx.mute },
      { id: "video-snapshot", label: ctx.snapshot },
      { id: "video-pip", label: ctx.pip },
      { id: "video-fullscreen", label: ctx.fullscreen },
    ];
  }
  if (target.inRailButton) {
    return [
      { id: "rail-new-window", label: "🗗 Ouvrir dans une nouvelle fenêtre" },
      { id: "rail-open", label: "↗ Ouvrir ici" },
    ];
  }
  const entries = [];
  if (target.editable) entries.push({ id: "cut", label: ctx.cut });
  entries.push({ id: "copy", label: ctx.copy });
  if (target.editable) entries.push({ id: "paste", label: ctx.paste });
  entries.push({ id: "selectAll", label: ctx.selectAll });
  return entries;
}

// The least room the menu is given: its width, and the height of each entry plus the menu's
// padding. A menu drawn larger (longer labels, larger text) is placed by its drawn size.
const MENU_WIDTH = 230;
const ENTRY_HEIGHT = 36;
const MENU_PADDING = 16;
const EDGE_MARGIN = 6;

/**
 * The menu's top-left corner: at the pointer, moved left and up so that the whole menu fits in
 * the window, but never closer than 6 px to the window's top or left edge.
 * @param {{x: number, y: number, entryCount: number, viewportWidth: number, viewportHeight: number,
 *          width?: number, height?: number}} at   width and height: the menu as drawn, when known
 * @returns {{left: number, top: number}}
 */
function placeMenu({ x, y, entryCount, viewportWidth, viewportHeight, width = 0, height = 0 }) {
  const menuWidth = Math.max(MENU_WIDTH, width);
  const menuHeight = Math.max(ENTRY_HEIGHT * entryCount + MENU_PADDING, height);
  const left = Math.min(x, viewportWidth - menuWidth);
  const top = Math.min(y, viewportHeight - menuHeight);
  return { left: Math.max(EDGE_MARGIN, left), top: Math.max(EDGE_MARGIN, top) };
}

export { menuEntriesFor, placeMenu };
