import { test } from "node:test";
import assert from "node:assert/strict";
import { APP_IDS, APP_TITLES } from "../shell/apps.js";
import { buildPaletteEntries, filterPaletteEntries, moveSelection } from "./palette-logic.js";

const recents = Array.from({ length: 9 }, (_, i) => ({
  path: `/home/ana/Documents/rapport-${i}.docx`,
  name: `rapport-${i}.docx`,
  size: 100,
  openedAt: "2026-01-01T00:00:00+00:00",
}));
const contacts = [
  { id: "ct_1", name: "Hélène Martin", email: "helene@exemple.fr", phone: "06 12 34 56 78" },
  { id: "ct_2", name: "Paul Durand", email: "", phone: "0102030405" },
];
const notes = [
  { id: "n_1", title: "", body: "Acheter du pain" },
  { id: "n_2", title: "Réunion", body: "Ordre du jour" },
];
const entries = buildPaletteEntries({ appIds: APP_IDS, appTitles: APP_TITLES, recents, contacts, notes });
const find = (query) => filterPaletteEntries(entries, query);

test("entries come in order: apps, tools, actions, at most 8 recent files, contacts, notes", () => {
  const categories = entries.map((entry) => entry.category);
  const counts = Object.fromEntries([...new Set(categories)].map((c) => [c, categories.filter((x) => x === c).length]));
  assert.deepEqual(counts, {
    Application: 18,
    "Boîte à outils": 5,
    Action: 5,
    "Fichier récent": 8,
    Contact: 2,
    Note: 2,
  });
  assert.deepEqual([...new Set(categories)], ["Application", "Boîte à outils", "Action", "Fichier récent", "Contact", "Note"]);
  assert.deepEqual(entries[0], { label: "Accueil", category: "Application", words: "home Accueil", action: { type: "app", id: "home" } });
  assert.equal(entries.find((e) => e.category === "Fichier récent").label, "rapport-0.docx");
});

test("an empty query lists the first 14 entries; a query searches label, category and words", () => {
  assert.deepEqual(find(""), entries.slice(0, 14));
  assert.deepEqual(find("   "), entries.slice(0, 14));
  const cases = [
    ["hello", ["Coffre de Mots de Passe (Windows Hello)"]],
    ["  TABLEUR ", ["Tableur"]],
    ["pomodoro", ["Démarrer / Pause Minuteur Focus (25 min)"]],
    ["rapport-3", ["rapport-3.docx"]],
    ["/home/ana/documents/rapport-7", ["rapport-7.docx"]],
    ["06 12", ["Hélène Martin (helene@exemple.fr)"]],
    ["pain", ["Note sans titre"]],
    ["fichier récent", ["rapport-0.docx", "rapport-1.docx", "rapport-2.docx", "rapport-3.docx", "rapport-4.docx", "rapport-5.docx", "rapport-6.docx", "rapport-7.docx"]],
    ["zzz introuvable", []],
  ];
  for (const [query, expected] of cases) {
    assert.deepEqual(find(query).map((e) => e.label), expected, query);
  }
});

test("contacts with an address open a message to it; without, the contacts app", () => {
  const [helene, paul] = entries.filter((e) => e.category === "Contact");
  assert.deepEqual(helene.action, { type: "compose", to: "helene@exemple.fr" });
  assert.equal(paul.label, "Paul Durand");
  assert.deepEqual(paul.action, { type: "contacts" });
  assert.deepEqual(find("réunion")[0].action, { type: "note", id: "n_2" });
});

test("labels from the user's data stay plain text, markup included", () => {
  const hostile = buildPaletteEntries({
    appIds: [],
    appTitles: {},
    recents: [{ path: "/tmp/<img src=x onerror=alert(1)>.pdf", name: "<img src=x onerror=alert(1)>.pdf" }],
    contacts: [{ name: "<b>Eve</b>", email: "e@x.fr" }],
    notes: [{ id: "n", title: "<script>", body: "" }],
  });
  assert.deepEqual(
    hostile.filter((e) => e.category !== "Boîte à outils" && e.category !== "Action").map((e) => e.label),
    ["<img src=x onerror=alert(1)>.pdf", "<b>Eve</b> (e@x.fr)", "<script>"],
  );
});

test("broken stored lists give no entries rather than failing", () => {
  const some = buildPaletteEntries({ appIds: [], appTitles: {}, recents: null, contacts: "x", notes: [null, 3, { title: "ok" }] });
  assert.deepEqual(some.filter((e) => e.category === "Note").map((e) => e.label), ["ok"]);
  assert.equal(some.filter((e) => e.category === "Fichier récent" || e.category === "Contact").length, 0);
});

test("moveSelection goes round at both ends", () => {
  const cases = [
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [1, -1, 3, 0],
    [0, 1, 0, 0],
  ];
  for (const [index, step, count, expected] of cases) {
    assert.equal(moveSelection(index, step, count), expected, `${index} ${step} ${count}`);
  }
});
