// Pure rules of the Drop view: the shared list kept from the status, files added to it, and what
// counts as a newly received file.

/** The paths of the shared files of a status. @param {any} status @returns {string[]} */
function sharedPaths(status) {
  const files = Array.isArray(status?.sharedFiles) ? status.sharedFiles : [];
  return files.map((file) => String(file?.path ?? "")).filter(Boolean);
}

/** The list with the chosen paths added, each path kept at its first place. @param {string[]} list @param {string[]} chosen */
function withShared(list, chosen) {
  return [...new Set([...list, ...chosen])];
}

/** The newest received entry's identity: its path and time of reception ("" when none). @param {any} status */
function newestReceived(status) {
  const first = Array.isArray(status?.receivedFiles) ? status.receivedFiles[0] : undefined;
  return first ? `${String(first.path ?? "")}\u0000${String(first.receivedAt ?? "")}` : "";
}

/**
 * The received file to announce when the status changed from `before` to `after`, else null. The
 * server keeps at most 80 entries, so the count alone stops moving once full: the newest entry's
 * path and time are compared.
 * @param {any} before @param {any} after
 * @returns {{name: string}|null}
 */
function arrival(before, after) {
  const newest = newestReceived(after);
  if (!newest || newest === newestReceived(before)) return null;
  return { name: String(after.receivedFiles[0]?.name ?? "") };
}

/**
 * The new PIN when the server replaced its PIN while running (too many wrong PINs from the network),
 * else "". A stop and a new start change the PIN too, but not while running throughout.
 * @param {any} before @param {any} after
 */
function pinReplaced(before, after) {
  if (before?.running !== true || after?.running !== true || before.port !== after.port) return "";
  const pin = String(after.pin ?? "");
  return pin !== String(before.pin ?? "") ? pin : "";
}

export { arrival, newestReceived, pinReplaced, sharedPaths, withShared };
