// Pure path rules of the page: default paths of the file dialogs, the remembered folder, the
// extension fix of saved files and the pieces of a path shown in messages. No DOM, no bridge.

// The folder of a running AppImage is a temporary mount that disappears with the program: it is
// never proposed as a place to open or save files.
const APPIMAGE_MOUNT = "/.mount_";

/** A drive letter with a colon and a slash or backslash, a leading slash, or a UNC prefix. */
function isAbsolutePath(path) {
  return /^[A-Za-z]:[\\/]/.test(path) || path.startsWith("/") || path.startsWith("\\\\");
}

/**
 * The path a dialog opens with.
 * @param {string|undefined} name        proposed file name, or an absolute path
 * @param {string|null} rememberedFolder  folder of the last path the user chose
 * @param {string|null} documentsDir      the documents folder reported by the back end
 * @returns {string|undefined}
 */
function defaultDialogPath(name, rememberedFolder, documentsDir) {
  if (name && isAbsolutePath(name)) return name;
  const documents = documentsDir && !documentsDir.includes(APPIMAGE_MOUNT) ? documentsDir : "";
  const base = rememberedFolder || documents;
  if (!base) return name || undefined;
  if (!name) return base;
  const separator = base.includes("\\") && !base.startsWith("/") ? "\\" : "/";
  return base.endsWith(separator) ? base + name : base + separator + name;
}

/**
 * The folder to remember after the user chose a path, or null when there is none to keep.
 * @param {string} path
 * @returns {string|null}
 */
function folderToRemember(path) {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  let folder = cut > 0 ? path.slice(0, cut) : "";
  if (!folder || folder.includes(APPIMAGE_MOUNT)) return null;
  if (folder.endsWith(":")) folder += "\\";
  return folder;
}

/** The last piece of a path (after its last slash or backslash). */
function fileNameOf(path) {
  return String(path).split(/[\\/]/).pop() ?? "";
}

/** The name of the folder that holds the path, or "" when it has none. */
function parentFolderName(path) {
  const parts = String(path).split(/[\\/]/);
  parts.pop();
  return parts.pop() ?? "";
}

/**
 * The extension that names a blob's type: the lower-cased text after the last dot, or "" when the
 * name has no dot.
 */
function saveExtensionOf(name) {
  const dot = name.lastIndexOf(".");
  return dot >= 0 ? name.slice(dot + 1).toLowerCase() : "";
}

/**
 * The path actually written for a chosen save path: trimmed, a doubled trailing extension
 * collapsed ("a.pdf.pdf" becomes "a.pdf"), and the expected extension added when it is missing.
 * @param {string} chosen
 * @param {string} extension  without the dot, "" for none
 */
function fixSavePath(chosen, extension) {
  let path = chosen.trim().replace(/(\.[A-Za-z0-9]{1,8})\1+$/i, "$1");
  if (extension && !path.toLowerCase().endsWith(`.${extension}`)) path += `.${extension}`;
  return path;
}

export {
  defaultDialogPath,
  fileNameOf,
  fixSavePath,
  folderToRemember,
  isAbsolutePath,
  parentFolderName,
  saveExtensionOf,
};
