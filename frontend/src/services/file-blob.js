// Whole files for the page as Blobs. A file inside the program's file scheme's scope comes through
// that scheme as it is on disk, with no Base64 text and no JSON reply on the way; any other file,
// and any kind the back end never sends whole, goes through fs_read_direct as before, whose rules
// then decide what the page receives.

import { base64ToBytes } from "./format.js";

// fs_read_direct's own limit: larger files are answered without their contents.
const MAX_WHOLE_FILE = 83886080;
const PROTECTED_SUFFIX = ".voneenc";

/**
 * @typedef {Object} FileBlob
 * @property {string} path
 * @property {string} name
 * @property {number} size
 * @property {Blob|null} blob  null when the contents are not sent
 */

/**
 * @param {string} path
 * @param {{ fetch: typeof fetch, toAssetUrl: (path: string) => string,
 *           readFileDirect: (path: string) => Promise<any> }} io
 * @returns {Promise<FileBlob>}
 */
async function readFileBlob(path, io) {
  const name = String(path).split(/[\\/]/).pop() ?? "";
  if (!name.toLowerCase().endsWith(PROTECTED_SUFFIX)) {
    try {
      const response = await io.fetch(io.toAssetUrl(path));
      const length = Number(response.headers?.get?.("Content-Length") ?? NaN);
      if (response.ok && !(length > MAX_WHOLE_FILE)) {
        const blob = await response.blob();
        if (blob.size <= MAX_WHOLE_FILE) return { path, name, size: blob.size, blob };
      }
    } catch {
      // Outside the scheme's scope or refused: the back end's reading below applies its own rules.
    }
  }
  const file = await io.readFileDirect(path);
  const base64 = String(file?.base64 ?? "");
  return {
    path: String(file?.path ?? path),
    name: String(file?.name ?? name),
    size: Number(file?.size ?? 0),
    blob: base64 ? new Blob([base64ToBytes(base64)]) : null,
  };
}

export { readFileBlob };
