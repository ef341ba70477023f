// The shell's pure rules: routing by extension, the open dialog's plan, start-up documents and
// launch parameters, and the mini player's display.
import { test } from "node:test";
import assert from "node:assert/strict";
import { formatClock, miniPlayerDisplay, progressPercent } from "./player-format.js";
import { OPEN_DIALOG_FILTER, planOpening, routeFor } from "./routing.js";
import { loadStoreDocuments, mergeMailPrefs, mergeSettings, readLaunchParameters } from "./startup-data.js";

test("routeFor: the first matching row by lower-cased extension; a name without a dot is its own extension", () => {
  const cases = [
    ["lettre.docx", "docx"],
    ["Budget.XLSX", "xlsx"],
    ["export.csv", "csv"],
    ["export.tsv", "csv"],
    ["deck.pptx", "pptx"],
    ["scan.PDF", "pdf"],
    ["pdf", "pdf"],
    ["archive.tar.pdf", "pdf"],
    ["photo.jpeg", "image"],
    ["icon.ico", "image"],
    ["retouche.velmarix-img", "image"],
    ["montage.velmarix-vid", "video-project"],
    ["film.m2ts", "video"],
    ["clip.ogv", "video"],
    ["son.opus", "audio"],
    ["son.ogg", "audio"],
    ["notes.md", "text"],
    ["page.htm", "text"],
    ["vieux.rtf", "text"],
    ["message.eml", "eml"],
    ["agenda.ics", "ics"],
    ["carnet.vcf", "vcf"],
    ["secret.voneenc", "protected"],
    ["archive.zip", null],
    ["docx.bak", null],
    ["README", null],
    ["", null],
  ];
  for (const [name, action] of cases) assert.equal(routeFor(name), action, name);
});

test("planOpening: several PDFs go together, the rest follows in order; a single PDF is opened like the rest", () => {
  assert.deepEqual(planOpening(["/d/a.pdf", "/d/photo.png", "/d/b.PDF"]), {
    pdfBatch: ["/d/a.pdf", "/d/b.PDF"],
    oneByOne: ["/d/photo.png"],
  });
  assert.deepEqual(planOpening(["/d/a.pdf", "/d/photo.png"]), { pdfBatch: [], oneByOne: ["/d/a.pdf", "/d/photo.png"] });
  assert.deepEqual(planOpening(["C:\\x\\a.pdf", "C:\\x\\b.pdf"]), { pdfBatch: ["C:\\x\\a.pdf", "C:\\x\\b.pdf"], oneByOne: [] });
  assert.deepEqual(OPEN_DIALOG_FILTER.extensions.filter((ext) => routeFor(`f.${ext}`) === null), []);
});

test("mergeSettings and mergeMailPrefs: defaults, then every stored key; junk adds nothing", () => {
  assert.deepEqual(mergeSettings({ hkcuRegistered: true, theme: "dark", autoCheckUpdates: false }), {
    dark: false,
    textSize: "normal",
    autoCheckUpdates: false,
    autoDownloadFonts: true,
    lang: "fr",
    hkcuRegistered: true,
    theme: "dark",
  });
  assert.equal(mergeSettings({ lang: "en" }).lang, "en");
  for (const junk of [null, 42, "text", ["a"]]) {
    assert.deepEqual(mergeSettings(junk), mergeSettings({}), JSON.stringify(junk));
  }
  const prefs = mergeMailPrefs({ messageLimit: 80, readingPane: "bottom" });
  assert.equal(prefs.messageLimit, 80);
  assert.equal(prefs.readingPane, "bottom");
  assert.equal(prefs.checkIntervalSec, 10);
  assert.deepEqual(prefs.rules, []);
  // The defaults are never shared with the page's state.
  prefs.rules.push({ keyword: "x" });
  assert.deepEqual(mergeMailPrefs(null).rules, []);
});

test("loadStoreDocuments: eight documents in parallel, fallbacks sent, failures and wrong types replaced", async () => {
  const asked = [];
  const stored = {
    calendar: [{ id: "ev_1" }],
    contacts: { not: "a list" },
    notes: "corrupt",
    settings: ["not", "an", "object"],
    mail_prefs: { messageLimit: 120 },
    mail_drafts: [{ id: "draft_1" }],
  };
  const storeGet = async (key, fallback) => {
    asked.push([key, fallback]);
    if (key === "tasks") throw "Lecture impossible : Permission denied (os error 13)";
    if (key === "mail_outbox") throw "Command store_get not found";
    return key in stored ? stored[key] : fallback;
  };
  const loaded = await loadStoreDocuments(storeGet);
  assert.deepEqual(
    asked.map(([key]) => key),
    ["calendar", "contacts", "notes", "tasks", "settings", "mail_prefs", "mail_drafts", "mail_outbox"],
  );
  assert.deepEqual(asked[0][1], []);
  assert.deepEqual(asked[4][1], { dark: false, textSize: "normal", autoCheckUpdates: true, autoDownloadFonts: true });
  assert.equal(asked[5][1].messageLimit, 40);
  assert.deepEqual(loaded.events, [{ id: "ev_1" }]);
  assert.deepEqual(loaded.contacts, []);
  assert.deepEqual(loaded.notes, []);
  assert.deepEqual(loaded.tasks, []);
  assert.deepEqual(loaded.settings, mergeSettings({}));
  assert.equal(loaded.mailPrefs.messageLimit, 120);
  assert.deepEqual(loaded.mailDrafts, [{ id: "draft_1" }]);
  assert.deepEqual(loaded.mailOutbox, []);
});

test("readLaunchParameters: the launch record first, the page query for each missing key", () => {
  const cases = [
    [{ app: "media", media: "/v.mp4", t: 42.5 }, "", { app: "media", media: "/v.mp4", start: 42.5 }],
    [{ app: "music", media: "/a.flac", t: null }, "?t=9", { app: "music", media: "/a.flac", start: 9 }],
    [undefined, "?app=pdf&media=%2Fx.pdf&t=3", { app: "pdf", media: "/x.pdf", start: 3 }],
    [{ app: "media" }, "?media=/q.mkv", { app: "media", media: "/q.mkv", start: 0 }],
    [{ app: "media", t: "abc" }, "", { app: "media", media: null, start: 0 }],
    [null, "", { app: null, media: null, start: 0 }],
    ["junk", "?app=notes", { app: "notes", media: null, start: 0 }],
  ];
  for (const [launch, search, expected] of cases) {
    assert.deepEqual(readLaunchParameters(launch, search), expected, JSON.stringify([launch, search]));
  }
});

test("mini player: clock, bar and what is shown for a state", () => {
  const clocks = [[0, "00:00"], [59.9, "00:59"], [61, "01:01"], [3725, "62:05"], [-1, "00:00"], [NaN, "00:00"], [Infinity, "00:00"], ["12", "00:12"]];
  for (const [seconds, text] of clocks) assert.equal(formatClock(seconds), text, String(seconds));
  assert.equal(progressPercent(30, 0), 0);
  assert.equal(progressPercent(1, 3), 33.3);
  assert.equal(progressPercent(500, 100), 100);

  const playing = { source: "music", active: true, title: "", cover: "", playing: true, cur: 61, dur: 244 };
  assert.deepEqual(miniPlayerDisplay(playing, "home"), {
    visible: true,
    cover: "",
    icon: "🎵",
    title: "En cours",
    time: "01:01 / 04:04",
    percent: 25,
    playLabel: "⏸",
  });
  assert.equal(miniPlayerDisplay({ ...playing, source: "media", playing: false }, "home").icon, "🎬");
  assert.equal(miniPlayerDisplay({ ...playing, playing: false }, "home").playLabel, "▶");
  assert.deepEqual(miniPlayerDisplay(playing, "music"), { visible: false });
  assert.deepEqual(miniPlayerDisplay({ ...playing, active: false }, "home"), { visible: false });
  assert.deepEqual(miniPlayerDisplay(null, "home"), { visible: false });
});
