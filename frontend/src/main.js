// Entry of the main bundle. It runs after every library and module script of the page (it is a
// module script), wires the page services to the shell and starts the page.
import "./styles/index.css";
import {
  BackendApi,
  base64ToBytes,
  base64ToText,
  bytesToBase64,
  closeModal,
  downloadBlob,
  fillFontSelect,
  helpersFor,
  injectFontFaces,
  openModal,
  showToast,
} from "./services/index.js";
import { installModal } from "./services/modal.js";
import { installOfflineOcr } from "./services/ocr.js";
import { installChrome } from "./shell/chrome.js";
import { SHELL_FEATURES } from "./shell/features.js";
import { MiniPlayer } from "./shell/mini-player.js";
import { Shell } from "./shell/shell.js";
import { startPage } from "./shell/startup.js";
import { createShellState } from "./shell/state.js";
import { WindowDrop } from "./shell/window-drop.js";
import { VIEWS } from "./views/index.js";

installOfflineOcr();
installModal();

const shell = new Shell({
  views: VIEWS,
  features: SHELL_FEATURES,
  state: createShellState(),
  services: {
    backend: BackendApi,
    showToast,
    openModal,
    closeModal,
    downloadBlob,
    helpersFor,
    base64ToBytes,
    base64ToText,
  },
});

const miniPlayer = new MiniPlayer(shell.api);
shell.onSwitch = () => miniPlayer.refresh();
miniPlayer.install();
installChrome(shell, { setWindowAlwaysOnTop: BackendApi.setWindowAlwaysOnTop, showToast });

// Under test automation only, a read-only look at the shell, so that end-to-end tests can check
// what the page did without any view, the font services that the office views use, and the
// helpers a module is mounted with (to mount one on its own, before the view that hosts it exists).
if (navigator.webdriver) {
  window.__VONE_SHELL__ = Object.freeze({
    currentApp: () => shell.currentApp,
    builtViews: () => shell.builtViews,
    state: () => JSON.parse(JSON.stringify(shell.state)),
    handle: (id) => shell.handle(id),
    fonts: Object.freeze({ fillFontSelect, injectFontFaces }),
    helpersFor: (/** @type {HTMLElement} */ element) => helpersFor(element),
  });
}

const windowDrop = new WindowDrop({
  openPath: (path) => shell.openPath(path),
  openFileByType: (file) => shell.openFileByType(file),
  bytesToBase64,
});

startPage({
  shell,
  features: SHELL_FEATURES,
  views: VIEWS,
  windowDrop,
  launch: window.__VONE_LAUNCH__,
  search: location.search,
}).then(
  () => {
    document.documentElement.dataset.voneReady = "true";
  },
  (error) => {
    console.error("page start-up failed:", error);
    document.documentElement.dataset.voneReady = "error";
  },
);
