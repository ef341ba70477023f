// Pure rules of the TV server view: its settings document "lan_media_cfg" and the values a start
// sends.

const DEFAULT_NAME = "Velmarix Media Server";
const DEFAULT_PORT = 8096;

/** @typedef {{folders: string[], name: string, port: number}} LanMediaSettings */

/** The settings as read: anything unusable becomes its default. @param {any} value @returns {LanMediaSettings} */
function normaliseSettings(value) {
  const folders = Array.isArray(value?.folders) ? value.folders.filter((f) => typeof f === "string" && f) : [];
  const name = typeof value?.name === "string" && value.name ? value.name : DEFAULT_NAME;
  const port = Number(value?.port) || DEFAULT_PORT;
  return { folders: [...new Set(folders)], name, port };
}

/** The name and port fields as a start sends them. @param {string} name @param {string} port */
function startValues(name, port) {
  const trimmed = String(name ?? "").trim();
  const text = String(port ?? "").trim();
  return { name: trimmed || DEFAULT_NAME, port: text === "" ? DEFAULT_PORT : Number(text) };
}

/** A folder is added once. @param {string[]} folders @param {string} folder */
function withFolder(folders, folder) {
  return folders.includes(folder) ? folders : [...folders, folder];
}

export { DEFAULT_NAME, DEFAULT_PORT, normaliseSettings, startValues, withFolder };
