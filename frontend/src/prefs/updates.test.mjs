import { test } from "node:test";
import assert from "node:assert/strict";
import { UpdateFlow, lastCheckMessage, updateDialogHtml } from "./updates.js";

// A modal box whose buttons can be clicked by id.
function fakeBox() {
  const handlers = new Map();
  return {
    handlers,
    querySelector: (selector) => ({
      addEventListener: (type, fn) => handlers.set(selector, fn),
    }),
    click: (selector) => handlers.get(selector)(),
  };
}

function makeFlow({ check, download } = {}) {
  const log = { toasts: [], dialogs: [], closed: 0, redrawn: [], messages: [] };
  const line = {
    set textContent(text) {
      log.messages.push(text);
    },
  };
  const update = { info: null, postponed: false };
  let box = null;
  const flow = new UpdateFlow({
    backend: {
      updaterCheck: check ?? (() => Promise.reject("Command updater_check not found")),
      updaterDownloadAndRun: download ?? (() => Promise.reject("Command updater_download_and_run not found")),
    },
    update,
    showToast: (text) => log.toasts.push(text),
    openModal: (html) => {
      log.dialogs.push(html);
      box = fakeBox();
      return box;
    },
    closeModal: () => {
      log.closed += 1;
    },
    redraw: (id) => log.redrawn.push(id),
    messageLine: () => line,
  });
  return { flow, log, update, box: () => box };
}

const INFO = {
  currentVersion: "1.0.29",
  latestVersion: "1.1.0",
  updateAvailable: true,
  notes: "Correctifs\nNouveautés",
  downloadUrl: "https://www.velmarix.example/dl/velmarix-1.1.0.AppImage",
  online: true,
};

test("a rejected check leaves the waiting text and keeps no result", async () => {
  const { flow, log, update } = makeFlow();
  await flow.checkFromSettings();
  assert.deepEqual(log.messages, ["⏳ Vérification sur www.velmarix.example…"]);
  assert.equal(update.info, null);
  assert.deepEqual(log.toasts, []);
});

test("check results: offline, up to date, update available (which opens the dialog)", async () => {
  const cases = [
    [{ ...INFO, online: false, updateAvailable: false, latestVersion: "1.0.29" }, "Serveur injoignable (vérifiez votre connexion Internet).", 0],
    [{ ...INFO, updateAvailable: false, latestVersion: "1.0.29" }, "✓ Vous avez déjà la dernière version (v1.0.29).", 0],
    [INFO, "✨ Version 1.1.0 disponible !", 1],
  ];
  for (const [info, message, dialogs] of cases) {
    const { flow, log, update } = makeFlow({ check: async () => info });
    await flow.checkFromSettings();
    assert.deepEqual(log.messages, ["⏳ Vérification sur www.velmarix.example…", message]);
    assert.equal(update.info, info);
    assert.equal(log.dialogs.length, dialogs);
  }
});

test("download and run: success and failure texts; nothing without an address", async () => {
  const ok = makeFlow({ download: async () => "/tmp/velmarix-1.1.0.AppImage" });
  await ok.flow.downloadAndRun(INFO.downloadUrl);
  assert.deepEqual(ok.log.messages, ["⏳ Téléchargement et lancement de la mise à jour…", "✅ Mise à jour lancée ! Suivez les étapes à l’écran."]);
  assert.deepEqual(ok.log.toasts, ["Téléchargement de la mise à jour en cours…", "Installeur de mise à jour lancé ! Suivez les étapes à l’écran."]);

  const failed = makeFlow();
  await failed.flow.downloadAndRun(INFO.downloadUrl);
  assert.equal(failed.log.messages.at(-1), "❌ Command updater_download_and_run not found");
  assert.equal(failed.log.toasts.at(-1), "Impossible de télécharger la mise à jour : Command updater_download_and_run not found");

  const none = makeFlow({ download: async () => assert.fail("no download without an address") });
  await none.flow.downloadAndRun("");
  assert.deepEqual(none.log.messages, []);
});

test("the dialog: ✕ only closes, Plus tard postpones, Installer closes then downloads", async () => {
  const closing = makeFlow();
  closing.flow.openDialog(INFO);
  closing.box().click("#upCl");
  assert.equal(closing.log.closed, 1);
  assert.equal(closing.update.postponed, false);

  const later = makeFlow();
  later.flow.openDialog(INFO);
  later.box().click("#upLater");
  assert.equal(later.update.postponed, true);
  assert.equal(later.log.closed, 1);

  const urls = [];
  const go = makeFlow({ download: async (url) => urls.push(url) });
  go.flow.openDialog(INFO);
  go.box().click("#upGo");
  assert.equal(go.log.closed, 1);
  assert.deepEqual(urls, [INFO.downloadUrl]);
});

test("the dialog escapes every value it shows", () => {
  const html = updateDialogHtml({
    ...INFO,
    latestVersion: '2"><img src=x onerror=alert(1)>',
    currentVersion: "<b>1</b>",
    notes: "<script>alert(1)</script>",
  });
  assert.doesNotMatch(html, /<img|<script|<b>1/);
  assert.match(html, /&lt;script&gt;alert\(1\)&lt;\/script&gt;/);
  assert.match(html, /v2&quot;&gt;&lt;img/);
  assert.doesNotMatch(updateDialogHtml({ ...INFO, notes: "" }), /vone-update-notes/);
});

test("the settings' message after the last check", () => {
  assert.equal(lastCheckMessage(null), "");
  assert.equal(lastCheckMessage(INFO), "✨ Version 1.1.0 disponible !");
  assert.equal(lastCheckMessage({ ...INFO, updateAvailable: false }), "✓ Votre logiciel est à jour.");
  // A check that never reached the server is not success, whatever else it says.
  for (const updateAvailable of [false, true]) {
    assert.equal(lastCheckMessage({ ...INFO, updateAvailable, online: false }), "Serveur injoignable (vérifiez votre connexion Internet).");
  }
});
