// Pure rules of bulk rename: the preview of every new name and the operations actually sent.

const PREVIEW_ROWS = 150;

/**
 * @typedef {Object} RenameRule
 * @property {string} prefix
 * @property {string} suffix
 * @property {string} find      replaced in the base name only, when not empty
 * @property {string} replace
 * @property {boolean} numbering "001_", "002_"… after the prefix
 */

/** The extension runs from the last "." unless that dot starts the name. @param {string} name */
function splitName(name) {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return { base: name, extension: "" };
  return { base: name.slice(0, dot), extension: name.slice(dot) };
}

/** @param {string} name @param {number} index from 0 @param {RenameRule} rule */
function newName(name, index, rule) {
  const { base, extension } = splitName(name);
  const replaced = rule.find ? base.split(rule.find).join(rule.replace) : base;
  const number = rule.numbering ? `${String(index + 1).padStart(3, "0")}_` : "";
  return `${rule.prefix}${number}${replaced}${rule.suffix}${extension}`;
}

/** The folder part of a path, its final "/" included. @param {string} path */
function folderOf(path) {
  return path.slice(0, path.lastIndexOf("/") + 1);
}

/**
 * Every file with its new name and target path, in the listing's order.
 * @param {Array<{path: string, name: string}>} files @param {RenameRule} rule
 */
function previewRenames(files, rule) {
  return files.map((file, index) => {
    const name = String(file?.name ?? "");
    const path = String(file?.path ?? "");
    const renamed = newName(name, index, rule);
    return { from: path, to: `${folderOf(path)}${renamed}`, oldName: name, newName: renamed };
  });
}

/** Only the names that change are sent. @param {ReturnType<typeof previewRenames>} preview */
function changedOperations(preview) {
  return preview.filter((row) => row.to !== row.from).map(({ from, to }) => ({ from, to }));
}

/**
 * The toasts after a rename: the count of files renamed, and when some failed their count and
 * the first error.
 * @param {unknown} results the per-operation replies [{ok, skipped, error}]
 * @param {number} sent
 * @returns {string[]}
 */
function renameToasts(results, sent) {
  const list = Array.isArray(results) ? results : [];
  const done = list.length > 0 ? list.filter((r) => r?.ok === true).length : sent;
  const failed = list.filter((r) => r?.ok !== true);
  const toasts = [`${done} fichier(s) renommé(s) !`];
  if (failed.length > 0) {
    const first = failed.find((r) => r?.error)?.error ?? "";
    toasts.push(`⚠️ ${failed.length} fichier(s) non renommé(s) : ${first}`);
  }
  return toasts;
}

export { PREVIEW_ROWS, changedOperations, newName, previewRenames, renameToasts, splitName };
