// Pure rules of the cloud view: going up a folder, the size text, entry icons, the linked folders
// document "cloud_custom_folders" and the filter.
import { sizeLabel } from "../../services/format.js";

/** Without trailing separators, in lower case. @param {string} path */
function comparable(path) {
  return String(path ?? "").replace(/[/\\]+$/, "").toLowerCase();
}

/**
 * The folder above a path: trailing separators removed, then cut before the last "/" or "\"
 * unless that separator is at position 2 or earlier (a drive root, or a short folder under "/").
 * @param {string} path
 */
function parentPath(path) {
  const trimmed = String(path ?? "").replace(/[/\\]+$/, "");
  const last = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return last <= 2 ? trimmed : trimmed.slice(0, last);
}

/**
 * "⬆ Retour" is offered when the listing is below the root and going up changes the path: on a
 * shallow path the computed parent may be the path itself, which would list the same folder again.
 * @param {string} listing @param {string} root
 */
function canGoUp(listing, root) {
  if (!listing || comparable(listing) === comparable(root)) return false;
  return comparable(parentPath(listing)) !== comparable(listing);
}

/** "—" for nothing, else the shared size label. @param {unknown} bytes */
function cloudSize(bytes) {
  return Number(bytes) ? sizeLabel(bytes) : "—";
}

const ICONS = [
  [["pdf"], "📕"],
  [["doc", "docx", "rtf", "txt", "md"], "📝"],
  [["xls", "xlsx", "csv", "tsv"], "📊"],
  [["ppt", "pptx"], "📽️"],
  [["png", "jpg", "jpeg", "webp", "gif", "bmp", "svg", "avif"], "🖼️"],
  [["mp4", "mkv", "webm", "avi", "mov", "m4v", "wmv", "flv", "ts"], "🎬"],
  [["mp3", "flac", "wav", "ogg", "m4a", "aac", "opus", "wma"], "🎵"],
  [["zip", "rar", "7z", "tar", "gz"], "🗜️"],
];

/** @param {{isDir?: boolean, ext?: string}} entry */
function entryIcon(entry) {
  if (entry?.isDir) return "📁";
  const ext = String(entry?.ext ?? "").toLowerCase();
  return ICONS.find(([exts]) => exts.includes(ext))?.[1] ?? "📄";
}

/** Anything but a list is no linked folder. @param {unknown} value */
function linkedFolders(value) {
  return Array.isArray(value) ? value.filter((f) => f && typeof f === "object" && typeof f.path === "string") : [];
}

/** A folder's name: its last path component, else "Mon Cloud". @param {string} path */
function folderName(path) {
  const parts = String(path ?? "").split(/[/\\]+/).filter(Boolean);
  return parts.length > 0 ? parts[parts.length - 1] : "Mon Cloud";
}

/** @param {Array<{name?: string}>} entries @param {string} filter */
function filterEntries(entries, filter) {
  const needle = String(filter ?? "").toLowerCase();
  return needle ? entries.filter((e) => String(e?.name ?? "").toLowerCase().includes(needle)) : entries;
}

export { canGoUp, cloudSize, entryIcon, filterEntries, folderName, linkedFolders, parentPath };
