import { test } from "node:test";
import assert from "node:assert/strict";
import { LANGUAGES } from "./languages.js";
import { directionOf, normalizeLanguage, stringsFor, stripLeadingPictographs } from "./merge.js";
import { UI_STRINGS } from "./strings.js";

const TOP_KEYS = ["brandSub", "localPill", "openFile", "defaultApps", "themeToggle", "grpMail", "grpOffice", "grpMedia", "langLabel", "langApplied"];

test("French keeps its own titles; the video editor has none in either table", () => {
  const fr = stringsFor("fr");
  assert.equal(fr.nav.docs, "Écrire");
  assert.equal(fr.titles.docs, "Écrire — Documents");
  assert.equal(fr.titles.photos, "Studio Photo & Calques");
  assert.equal(fr.titles.videoeditor, undefined);
  assert.equal(fr.nav.videoeditor, undefined);
  assert.equal(fr.ctx.selectAll, "☑️ Tout sélectionner");
  assert.equal(fr.langApplied, "Langue appliquée !");
});

test("English has no drop label and no drop or video-editor title", () => {
  const en = stringsFor("en");
  assert.equal(en.nav.drop, undefined);
  assert.equal(en.titles.drop, undefined);
  assert.equal(en.titles.videoeditor, undefined);
  assert.equal(en.titles.music, "Hi-Fi Audiophile Music");
  assert.equal(en.nav.music, "Hi-Fi Music");
});

test("a full partial table overlays English key by key and entry by entry", () => {
  const es = stringsFor("es");
  assert.equal(es.brandSub, "Ofimática y multimedia");
  assert.equal(es.nav.home, "Inicio");
  // Apps the table does not translate keep the English rail label...
  assert.equal(es.nav.music, "Hi-Fi Music");
  // ... the titles take the language's rail labels, then the English titles where it has none.
  assert.equal(es.titles.home, "Inicio");
  assert.equal(es.titles.docs, "Escribir");
  assert.equal(es.titles.music, "Hi-Fi Audiophile Music");
  assert.equal(es.titles.drop, undefined);
  assert.equal(es.ctx.copy, "📋 Copiar");
  assert.equal(es.langApplied, "¡Idioma aplicado!");
});

test("a table without context-menu labels shows the English ones", () => {
  const ru = stringsFor("ru");
  assert.deepEqual(ru.ctx, UI_STRINGS.en.ctx);
  assert.equal(ru.langApplied, "Язык применён!");
});

test("Sängö translates only the rail subtitle and the open button; the rest is English", () => {
  const sg = stringsFor("sg");
  const en = stringsFor("en");
  assert.notEqual(sg.brandSub, en.brandSub);
  assert.notEqual(sg.openFile, en.openFile);
  for (const key of TOP_KEYS.filter((k) => k !== "brandSub" && k !== "openFile")) {
    assert.equal(sg[key], en[key], key);
  }
  assert.deepEqual(sg.nav, en.nav);
  assert.deepEqual(sg.titles, en.titles);
  assert.deepEqual(sg.ctx, en.ctx);
});

test("merging never changes the tables it reads", () => {
  const before = JSON.stringify(UI_STRINGS);
  const merged = stringsFor("de");
  merged.nav.home = "changed";
  assert.equal(JSON.stringify(UI_STRINGS), before);
  assert.equal(stringsFor("de").nav.home, "Start");
});

// Each partial table translates exactly the keys its group is given; a missing key would silently
// show English, an extra one a text nobody asked for.
const NAV13 = ["home", "mail", "calendar", "contacts", "notes", "docs", "sheets", "slides", "pdf", "photos", "media", "toolbox", "settings"];
const CTX10 = ["playPause", "loop", "mute", "snapshot", "pip", "fullscreen", "cut", "copy", "paste", "selectAll"];
const FULL = [...TOP_KEYS, "nav", "ctx"];
const GROUPS = [
  [["es", "de", "it", "pt", "ar", "ja"], FULL],
  [["ru", "uk", "pl", "tr", "nl", "zh", "ko", "hi"], FULL.filter((k) => k !== "ctx")],
  [["sv", "no", "da", "fi", "cs", "ro", "hu"], ["brandSub", "openFile", "themeToggle", "nav"]],
  [["ht"], ["brandSub", "localPill", "openFile", "themeToggle", "nav"]],
  [["ln", "sw", "wo"], ["brandSub", "openFile", "nav"]],
  [["sg", "bm", "yo", "ha"], ["brandSub", "openFile"]],
];
for (const [codes, keys] of GROUPS) {
  for (const code of codes) {
    test(`the ${code} table translates its keys and no others`, () => {
      const table = UI_STRINGS[code];
      assert.deepEqual(Object.keys(table).sort(), [...keys].sort());
      for (const key of keys.filter((k) => k !== "nav" && k !== "ctx")) {
        assert.ok(table[key].trim().length > 0, key);
      }
      if (table.nav) assert.deepEqual(Object.keys(table.nav).sort(), [...NAV13].sort());
      if (table.ctx) assert.deepEqual(Object.keys(table.ctx).sort(), [...CTX10].sort());
      // The open button shows its label without the icon, which must leave a word behind.
      assert.ok(stripLeadingPictographs(table.openFile).length > 0);
    });
  }
}

test("every interface language has a table, and only those", () => {
  assert.deepEqual(Object.keys(UI_STRINGS).sort(), LANGUAGES.map((l) => l.code).sort());
});

test("an unknown stored code is shown as French; only Arabic is right-to-left", () => {
  assert.equal(normalizeLanguage("xx"), "fr");
  assert.equal(normalizeLanguage(undefined), "fr");
  assert.equal(normalizeLanguage("EN"), "fr");
  assert.equal(normalizeLanguage("ht"), "ht");
  assert.equal(directionOf("ar"), "rtl");
  assert.deepEqual(
    LANGUAGES.filter((l) => directionOf(l.code) === "rtl").map((l) => l.code),
    ["ar"],
  );
  assert.equal(directionOf("xx"), "ltr");
});

const STRIP_CASES = [
  ["a plain emoji and its space", "📂 Ouvrir un fichier", "Ouvrir un fichier"],
  ["emoji with the variation selector", "☑️ Tout sélectionner", "Tout sélectionner"],
  ["a symbol that is not an emoji", "⛶ Plein écran", "Plein écran"],
  ["two emoji and several spaces", "📂📁   Deux", "Deux"],
  ["a flag (two regional letters)", "🇫🇷 Français", "Français"],
  ["emoji joined by a joiner", "👩‍💻 Code", "Code"],
  ["a leading number stays", "100 % privé", "100 % privé"],
  ["a leading # stays", "#1 du classement", "#1 du classement"],
  ["an emoji after the text stays", "Ouvrir 📂", "Ouvrir 📂"],
  ["letters with accents stay", "Écrire", "Écrire"],
  ["empty text", "", ""],
  ["missing text", undefined, ""],
];
for (const [name, input, expected] of STRIP_CASES) {
  test(`stripLeadingPictographs: ${name}`, () => assert.equal(stripLeadingPictographs(input), expected));
}
