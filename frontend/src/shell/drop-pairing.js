// One drop on the window reaches the page twice in the program: as the browser's drop event (with
// the file's bytes but no path) and as the desktop layer's `vone-native-drop` event (with the
// paths). This pairs the two halves of one drop so that the file opens once, by its path when the
// path is known. Pure: the timers are handed in.

// How long a native half waits for its browser half before it opens on its own.
const NATIVE_WAIT_MS = 1500;
// How long a browser half waits for a native half that may follow it.
const BROWSER_WAIT_MS = 150;

class DropPairing {
  #timers;
  #openPath;
  /** @type {{path: string, timer: unknown}|null} */
  #pendingNative = null;
  /** @type {{openBytes: () => void, timer: unknown}|null} */
  #waitingBrowser = null;

  /**
   * @param {{setTimer: (fn: () => void, ms: number) => unknown, clearTimer: (timer: unknown) => void,
   *   openPath: (path: string) => void}} options
   */
  constructor({ setTimer, clearTimer, openPath }) {
    this.#timers = { setTimer, clearTimer };
    this.#openPath = openPath;
  }

  /** The desktop layer reported the paths of a drop. @param {unknown} paths */
  native(paths) {
    const path = Array.isArray(paths) && typeof paths[0] === "string" && paths[0] ? paths[0] : null;
    if (!path) return;
    if (this.#waitingBrowser) {
      this.#timers.clearTimer(this.#waitingBrowser.timer);
      this.#waitingBrowser = null;
      this.#openPath(path);
      return;
    }
    this.#dropPendingNative();
    const timer = this.#timers.setTimer(() => {
      this.#pendingNative = null;
      this.#openPath(path);
    }, NATIVE_WAIT_MS);
    this.#pendingNative = { path, timer };
  }

  /**
   * The browser delivered a drop with files.
   * @param {{takenByView: boolean, openBytes: () => void}} drop
   *   takenByView: a view's own drop zone handled the files already
   */
  browser({ takenByView, openBytes }) {
    if (takenByView) {
      this.#dropPendingNative();
      return;
    }
    if (this.#pendingNative) {
      const { path } = this.#pendingNative;
      this.#dropPendingNative();
      this.#openPath(path);
      return;
    }
    if (this.#waitingBrowser) {
      const earlier = this.#waitingBrowser;
      this.#timers.clearTimer(earlier.timer);
      this.#waitingBrowser = null;
      earlier.openBytes();
    }
    const timer = this.#timers.setTimer(() => {
      this.#waitingBrowser = null;
      openBytes();
    }, BROWSER_WAIT_MS);
    this.#waitingBrowser = { openBytes, timer };
  }

  #dropPendingNative() {
    if (this.#pendingNative) this.#timers.clearTimer(this.#pendingNative.timer);
    this.#pendingNative = null;
  }
}

export { BROWSER_WAIT_MS, DropPairing, NATIVE_WAIT_MS };
