// The only module that touches the desktop layer's page global. Reading it at call time (not at
// import time) lets tests install a fake, and keeps the page usable in a plain browser.

/**
 * @typedef {Object} DialogFilter
 * @property {string} name
 * @property {string[]} extensions  without dots
 */

function ipc() {
  return globalThis.__VONE_IPC__;
}

/** True when the page runs inside the application (the bridge object exists). */
function hasBridge() {
  return typeof ipc()?.invoke === "function";
}

// A rejection must reach the views as the back end's own text: the bridge rejects with plain
// strings, and anything else (a programming error on the way) is turned into its message.
function rejectionText(reason) {
  if (typeof reason === "string") return reason;
  if (reason && typeof reason.message === "string") return reason.message;
  return String(reason);
}

/**
 * Calls one back-end command by name. Resolves with the JSON reply, rejects with the error text.
 * @param {string} cmd
 * @param {object} [args]
 * @returns {Promise<any>}
 */
function invoke(cmd, args = {}) {
  const bridge = ipc();
  if (!hasBridge()) return Promise.reject(`no desktop bridge for command ${cmd}`);
  try {
    return Promise.resolve(bridge.invoke(cmd, args)).catch((reason) => Promise.reject(rejectionText(reason)));
  } catch (error) {
    return Promise.reject(rejectionText(error));
  }
}

/** The framework's dialog service, or null outside the application. */
function nativeDialog() {
  return ipc()?.dialog ?? null;
}

/** @param {string} url */
function openUrl(url) {
  const bridge = ipc();
  if (typeof bridge?.openUrl !== "function") return Promise.reject("no desktop bridge for openUrl");
  return Promise.resolve(bridge.openUrl(url)).catch((reason) => Promise.reject(rejectionText(reason)));
}

/** @param {string} path */
function convertFileSrc(path) {
  const bridge = ipc();
  return typeof bridge?.convertFileSrc === "function" ? bridge.convertFileSrc(path) : path;
}

export { hasBridge, invoke, nativeDialog, openUrl, convertFileSrc, rejectionText };
