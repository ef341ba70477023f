// Backup and restore of the user's data from the settings view. The back end writes and reads the
// backup file; the page asks for the file and, after a restore, reloads the documents it keeps in
// memory. No DOM.
import { STORE_DOCUMENTS } from "../../shell/startup-data.js";
import { BACKUP_FILTER, backupFileName } from "./settings-logic.js";

/**
 * @typedef {Object} BackupServices
 * @property {{
 *   saveFilePath: (name: string, filters: object[]) => Promise<string|null>,
 *   pickFile: (filters: object[], multiple?: boolean) => Promise<string[]>,
 *   exportBackup: (path: string) => Promise<unknown>,
 *   importBackup: (path: string) => Promise<unknown>,
 *   storeGet: (key: string, fallback: unknown) => Promise<unknown>,
 * }} backend
 * @property {Record<string, any>} state   the page's shared state (ShellState)
 * @property {(text: string) => void} showToast
 */

/**
 * "Faire une sauvegarde": asks where to save, then lets the back end write the file. A refused
 * export shows nothing. Returns whether a backup was written.
 * @param {BackupServices} services
 * @param {Date} [now]
 */
async function exportUserData({ backend, showToast }, now = new Date()) {
  try {
    const path = await backend.saveFilePath(backupFileName(now), [BACKUP_FILTER]);
    if (!path) return false;
    await backend.exportBackup(path);
  } catch {
    return false;
  }
  showToast("Sauvegarde enregistrée !");
  return true;
}

/**
 * "Restaurer une sauvegarde": asks for the file and lets the back end rewrite the store documents.
 * The page then reads its documents again: it would otherwise keep the data it loaded at start
 * and write that back over the restored data at the next change. A refused restore shows nothing
 * and changes nothing. Returns whether a backup was restored.
 * @param {BackupServices} services
 */
async function restoreUserData({ backend, state, showToast }) {
  try {
    const [path] = await backend.pickFile([BACKUP_FILTER]);
    if (!path) return false;
    await backend.importBackup(path);
  } catch {
    return false;
  }
  await reloadDocuments((key, fallback) => backend.storeGet(key, fallback), state);
  showToast("Sauvegarde restaurée !");
  return true;
}

/**
 * Reads the page's store documents again into the shared state, as at start-up. Lists and
 * objects are refilled in place, so that a view holding on to one sees the restored data; a
 * document that cannot be read keeps what the page had.
 * @param {(key: string, fallback: unknown) => Promise<unknown>} storeGet
 * @param {Record<string, any>} state
 */
async function reloadDocuments(storeGet, state) {
  const reads = await Promise.all(
    STORE_DOCUMENTS.map(async (document) => {
      try {
        return { field: document.field, value: document.merge(await storeGet(document.key, document.fallback())) };
      } catch {
        return null;
      }
    }),
  );
  for (const read of reads) {
    if (read) refill(state, read.field, read.value);
  }
}

function refill(state, field, value) {
  const current = state[field];
  if (Array.isArray(current) && Array.isArray(value)) {
    current.splice(0, current.length, ...value);
  } else if (isPlainObject(current) && isPlainObject(value)) {
    for (const key of Object.keys(current)) delete current[key];
    Object.assign(current, value);
  } else {
    state[field] = value;
  }
}

function isPlainObject(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export { exportUserData, reloadDocuments, restoreUserData };
