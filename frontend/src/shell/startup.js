// The page's start-up, once, when the bundle has loaded.
import { isAppId } from "./apps.js";
import { loadStoreDocuments, readLaunchParameters } from "./startup-data.js";

const UPDATE_CHECK_DELAY_MS = 2500;

/**
 * @param {Object} options
 * @param {import("./shell.js").Shell} options.shell
 * @param {import("./features.js").ShellFeature[]} options.features
 * @param {import("./view-table.js").ViewTable} options.views
 * @param {{install: () => void}} options.windowDrop
 * @param {unknown} options.launch   window.__VONE_LAUNCH__
 * @param {string} options.search    location.search
 */
async function startPage({ shell, features, views, windowDrop, launch, search }) {
  const { api } = shell;
  const { backend, state } = api;
  const runHook = (hook, ...args) => {
    for (const feature of features) {
      try {
        feature[hook]?.(...args);
      } catch (error) {
        console.error(`${feature.name} (${hook}):`, error);
      }
    }
  };

  // 1. The eight store documents, each with its fallback.
  Object.assign(state, await loadStoreDocuments((key, fallback) => backend.storeGet(key, fallback)));

  // 2. Language, theme, context menu and fonts; the first mail refresh, whose failure is ignored.
  runHook("install", api);
  // The mail view's chunk is compiled for it, after the home has been drawn (step 4 runs first).
  views
    .chunk("mail")
    .then((mail) => mail?.refresh?.(shell.contextOf("mail")))
    .catch(() => {});

  // 3 and 4. Launch parameters of an extra window.
  const { app, media, start } = readLaunchParameters(launch, search);
  if (isAppId(app)) {
    const switched = shell.switchApp(app);
    if (media) {
      switched
        .then(() =>
          app === "media"
            ? shell.handle("media")?.openMediaPath?.(media, start)
            : app === "music"
              ? shell.handle("music")?.openAudioPath?.(media)
              : undefined,
        )
        .catch(() => {});
    }
  } else {
    shell.switchApp("home");
  }

  // 5. The first-run language chooser, never in a window opened for an app.
  if (!state.settings.langChosen && !app) runHook("firstRun", api, { withApp: false });

  // 6. The file named on the command line; a failure counts as none.
  try {
    const file = await backend.takeStartupFile();
    if (file) shell.openFileByType(file).catch(() => {});
  } catch {
    // No startup file.
  }

  // 7. The update check, unless switched off.
  if (state.settings.autoCheckUpdates !== false) {
    setTimeout(() => checkForUpdates(shell, runHook), UPDATE_CHECK_DELAY_MS);
  }

  // 8. Focus timer, command palette and the window-wide drop.
  runHook("installTools", api);
  windowDrop.install();
}

async function checkForUpdates(shell, runHook) {
  try {
    const info = await shell.api.backend.updaterCheck();
    shell.state.update.info = info;
    if (info && info.updateAvailable === true) {
      runHook("updateAvailable", info, shell.api);
      shell.redrawIfCurrent("home");
    }
  } catch {
    // Checking is a courtesy: no network, no update server, nothing to say.
  }
}

export { startPage };
