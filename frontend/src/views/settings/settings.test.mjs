// Shortly after local midnight in a time zone ahead of UTC, the backup is still named after the
// previous (UTC) day.
process.env.TZ = "Europe/Paris";

const { test } = await import("node:test");
const { default: assert } = await import("node:assert/strict");
const { exportUserData, restoreUserData } = await import("./backup.js");
const { backupFileName, fontCounts, groupExtensions, registrationMessage } = await import("./settings-logic.js");

test("the backup file is named after the UTC date", () => {
  const paris0030 = new Date(2026, 2, 10, 0, 30); // 10 March 00:30 in Paris is 9 March 23:30 UTC
  assert.equal(backupFileName(paris0030), "Sauvegarde-Velmarix-2026-03-09.json");
  assert.equal(backupFileName(new Date("2026-12-31T12:00:00Z")), "Sauvegarde-Velmarix-2026-12-31.json");
});

test("formats are grouped by category in table order; other categories are not shown", () => {
  const rows = [
    { ext: ".pdf", cat: "pdf", desc: "Document PDF — Velmarix Suite" },
    { ext: ".docx", cat: "docs", desc: "Document Word — Velmarix Suite" },
    { ext: ".eml", cat: "mail", desc: "E-mail" },
    { ext: ".txt", cat: "docs", desc: "Document Texte — Velmarix Suite" },
    { ext: ".mp3", cat: "media", desc: "Musique" },
  ];
  const groups = groupExtensions(rows);
  assert.deepEqual(
    groups.map((g) => [g.title, g.items.map((i) => i.ext)]),
    [
      ["📕 Documents PDF", [".pdf"]],
      ["📝 Textes & Word", [".docx", ".txt"]],
      ["📊 Tableurs Excel", []],
      ["📽️ Diaporamas", []],
      ["🖼️ Photos & Images", []],
      ["🎬 Vidéos & Musique", [".mp3"]],
    ],
  );
});

test("font counts: cached families and all families", () => {
  assert.deepEqual(fontCounts([{ name: "Lato", cached: true }, { name: "Inter", cached: false }, { name: "Roboto" }]), { cached: 1, total: 3 });
  assert.deepEqual(fontCounts(null), { cached: 0, total: 0 });
});

test("the registration message", () => {
  assert.equal(registrationMessage({ ok: true, registeredCount: 39 }), "✅ 39 formats prêts sur ce système !");
  assert.equal(registrationMessage({ ok: false, registeredCount: 0 }), "Impossible d’enregistrer les formats.");
});

// A back end whose store holds documents and whose backup file replaces them.
function fakeBackend({ savePath = "/media/usb/backup.json", pickPaths = ["/media/usb/backup.json"], exportFails, importFails } = {}) {
  const store = new Map();
  const calls = [];
  const backend = {
    store,
    calls,
    saveFilePath: async (name, filters) => {
      calls.push(["save dialog", name, filters]);
      return savePath;
    },
    pickFile: async (filters) => {
      calls.push(["open dialog", filters]);
      return pickPaths;
    },
    exportBackup: async (path) => {
      calls.push(["export", path]);
      if (exportFails) throw "Écriture impossible : Permission denied (os error 13)";
      return true;
    },
    importBackup: async (path) => {
      calls.push(["import", path]);
      if (importFails) throw "Fichier de sauvegarde Velmarix non reconnu.";
      store.set("contacts", [{ id: "ct_9", name: "Restaurée" }]);
      store.set("settings", { lang: "en", theme: "dark", langChosen: true });
      return true;
    },
    storeGet: async (key, fallback) => (store.has(key) ? store.get(key) : fallback),
  };
  return backend;
}

function pageState() {
  return {
    settings: { dark: false, textSize: "normal", autoCheckUpdates: true, autoDownloadFonts: true, lang: "fr", theme: "girly" },
    events: [{ id: "ev_old" }],
    contacts: [{ id: "ct_old", name: "Ancienne" }],
    notes: [],
    tasks: [],
    mailPrefs: { checkIntervalSec: 10 },
    mailDrafts: [],
    mailOutbox: [],
    update: { info: null, postponed: false },
  };
}

test("export: proposes the dated name with the backup filter, then writes; cancel and refusal say nothing", async () => {
  const toasts = [];
  const backend = fakeBackend();
  assert.equal(await exportUserData({ backend, showToast: (t) => toasts.push(t) }, new Date("2026-03-09T10:00:00Z")), true);
  assert.deepEqual(backend.calls, [
    ["save dialog", "Sauvegarde-Velmarix-2026-03-09.json", [{ name: "Sauvegarde Velmarix", extensions: ["json"] }]],
    ["export", "/media/usb/backup.json"],
  ]);
  assert.deepEqual(toasts, ["Sauvegarde enregistrée !"]);

  const cancelled = fakeBackend({ savePath: null });
  assert.equal(await exportUserData({ backend: cancelled, showToast: (t) => toasts.push(t) }), false);
  assert.deepEqual(cancelled.calls.map((c) => c[0]), ["save dialog"]);

  const refused = fakeBackend({ exportFails: true });
  assert.equal(await exportUserData({ backend: refused, showToast: (t) => toasts.push(t) }), false);
  assert.equal(toasts.length, 1);
});

test("restore: the page reloads its documents in place, so the next save cannot undo the restore", async () => {
  const toasts = [];
  const backend = fakeBackend();
  const state = pageState();
  const contacts = state.contacts;
  const settings = state.settings;
  assert.equal(await restoreUserData({ backend, state, showToast: (t) => toasts.push(t) }), true);
  assert.deepEqual(backend.calls.map((c) => c[0]), ["open dialog", "import"]);
  assert.deepEqual(toasts, ["Sauvegarde restaurée !"]);
  // The same list and object, now holding the restored data (a view holding them sees it too).
  assert.equal(state.contacts, contacts);
  assert.deepEqual(contacts, [{ id: "ct_9", name: "Restaurée" }]);
  assert.equal(state.settings, settings);
  assert.deepEqual(settings, {
    dark: false,
    textSize: "normal",
    autoCheckUpdates: true,
    autoDownloadFonts: true,
    lang: "en",
    theme: "dark",
    langChosen: true,
  });
  // Documents missing from the store read as their fallbacks; the update state is not a document.
  assert.deepEqual(state.events, []);
  assert.deepEqual(state.update, { info: null, postponed: false });
});

test("restore: a refused or cancelled restore changes nothing and says nothing", async () => {
  for (const backend of [fakeBackend({ importFails: true }), fakeBackend({ pickPaths: [] })]) {
    const toasts = [];
    const state = pageState();
    const before = JSON.stringify(state);
    assert.equal(await restoreUserData({ backend, state, showToast: (t) => toasts.push(t) }), false);
    assert.equal(JSON.stringify(state), before);
    assert.deepEqual(toasts, []);
  }
});

test("restore: a document that cannot be read again keeps what the page had", async () => {
  const backend = fakeBackend();
  const storeGet = backend.storeGet;
  backend.storeGet = async (key, fallback) => {
    if (key === "notes") throw "store_get failed";
    return storeGet(key, fallback);
  };
  const state = pageState();
  state.notes.push({ id: "n_1", title: "Gardée" });
  await restoreUserData({ backend, state, showToast: () => {} });
  assert.deepEqual(state.notes, [{ id: "n_1", title: "Gardée" }]);
  assert.deepEqual(state.contacts, [{ id: "ct_9", name: "Restaurée" }]);
});
