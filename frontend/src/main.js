// Entry of the main bundle (a module script, the page's only script): wires the page services to the
// shell and starts the page. The views other than the home, the libraries and the editor modules
// are loaded when first opened (views/index.js, services/libraries.js).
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
  libraries,
  openModal,
  showToast,
} from "./services/index.js";
import { installModal } from "./services/modal.js";
import { installChrome } from "./shell/chrome.js";
import { shellFeatures } from "./shell/features.js";
import { MiniPlayer } from "./shell/mini-player.js";
import { Shell } from "./shell/shell.js";
import { startPage } from "./shell/startup.js";
import { createShellState } from "./shell/state.js";
import { WindowDrop } from "./shell/window-drop.js";
import { ViewTable } from "./shell/view-table.js";
import { FIRST_VIEWS, VIEW_LIBRARIES, VIEW_LOADERS } from "./views/index.js";

installModal();

const views = new ViewTable({ first: FIRST_VIEWS, loaders: VIEW_LOADERS, needs: VIEW_LIBRARIES, libraries });
const features = shellFeatures(views);
const shell = new Shell({
  views,
  features,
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
  features,
  views,
  windowDrop,
  launch: window.__VONE_LAUNCH__,
  search: location.search,
}).then(
  () => {
    document.documentElement.dataset.voneReady = "true";
    // Once the home is drawn, the other views' chunks are compiled in the background (not their
    // libraries): a view is then built within the click that opens it, and media elements made
    // during a user's click may play without a further gesture.
    requestAnimationFrame(() => setTimeout(() => {
      for (const id of Object.keys(VIEW_LOADERS)) views.chunk(id);
    }, 0));
  },
  (error) => {
    console.error("page start-up failed:", error);
    document.documentElement.dataset.voneReady = "error";
  },
);
