import { test } from "node:test";
import assert from "node:assert/strict";
import {
  cssStringContent,
  fontFaceRules,
  fontSelectGroups,
  installToast,
  namesToInstall,
  registrationKey,
} from "./fonts-logic.js";
import { FontLoader } from "./fonts.js";

const face = (family, extra = {}) => ({
  family,
  requestedFamily: "",
  weight: "400",
  style: "normal",
  format: "truetype",
  data_base64: "AAEAAA==",
  ...extra,
});

test("fontFaceRules: the rule text, one per distinct name, keys page-wide", () => {
  const registered = new Set();
  assert.deepEqual(fontFaceRules([face("Carlito", { weight: "700", style: "italic" })], registered), [
    "@font-face{font-family:'Carlito';font-weight:700;font-style:italic;font-display:swap;" +
      "src:url('data:font/ttf;base64,AAEAAA==') format('truetype');}\n",
  ]);
  assert.deepEqual([...registered], ["carlito|700|italic"]);
  // The same face again, or under another case, writes nothing; another weight is a new key.
  assert.deepEqual(fontFaceRules([face("Carlito", { weight: "700", style: "italic" }), face("CARLITO", { weight: "700", style: "italic" })], registered), []);
  assert.equal(fontFaceRules([face("Carlito")], registered).length, 1);
  // A substituted family answers to the requested name too; equal names give one rule.
  const both = fontFaceRules([face("Carlito", { requestedFamily: "Calibri" })], new Set());
  assert.deepEqual(both.map((rule) => rule.match(/font-family:'([^']*)'/)[1]), ["Carlito", "Calibri"]);
  assert.equal(fontFaceRules([face("Lato", { requestedFamily: "Lato" })], new Set()).length, 1);
  // Faces without usable data, and fields out of shape, never reach the text.
  assert.deepEqual(fontFaceRules([face("X", { data_base64: "') ; } body{}" }), null, "x", face("Y", { data_base64: "" })], new Set()), []);
  const odd = fontFaceRules([face("Z", { weight: "bold;}", style: "x}", format: "') }" })], new Set())[0];
  assert.match(odd, /font-weight:400;font-style:normal;.*format\('truetype'\);\}\n$/);
  assert.deepEqual(fontFaceRules(undefined, new Set()), []);
});

test("registrationKey: lower-cased name, weight and style joined by bars", () => {
  assert.equal(registrationKey("Times New Roman", "400", "normal"), "times new roman|400|normal");
  assert.equal(registrationKey("ÉCOLE", "700", "italic"), "école|700|italic");
});

test("family names from documents stay inside the CSS string", () => {
  const cases = [
    ["O'Brien", "O\\'Brien"],
    ["Evil\\", "Evil\\\\"],
    ["a\\'b", "a\\\\\\'b"],
    ["x}y</style><script>", "x}y</style><script>"],
    ["line\nbreak", "line\\a break"],
  ];
  for (const [name, expected] of cases) assert.equal(cssStringContent(name), expected, name);
  // In a whole rule, the string ends only at its own closing quote: an unescaped quote inside the
  // written name would have to follow an odd run of backslashes.
  for (const [name] of cases) {
    const rule = fontFaceRules([face(name)], new Set())[0];
    const inside = rule.slice("@font-face{font-family:'".length, rule.indexOf("';font-weight:"));
    assert.doesNotMatch(inside.replace(/\\\\/g, ""), /(^|[^\\])'/, name);
    assert.doesNotMatch(inside, /[\n\r]/, name);
  }
});

test("namesToInstall: trimmed, empty dropped, first of each exact text", () => {
  assert.deepEqual(namesToInstall(["Arial", " Arial", "", "  ", "arial", "Lato", 7, null]), ["Arial", "arial", "Lato"]);
  assert.deepEqual(namesToInstall("Arial"), []);
});

test("installToast: one, three and five families", () => {
  assert.equal(installToast([]), null);
  assert.equal(installToast(["Lato"]), "Police(s) installée(s) automatiquement : Lato");
  assert.equal(installToast(["Lato", "Calibri (Carlito)", "Roboto"]), "Police(s) installée(s) automatiquement : Lato, Calibri (Carlito), Roboto");
  assert.equal(installToast(["A", "B", "C", "D", "E"]), "Police(s) installée(s) automatiquement : A, B, C…");
});

test("fontSelectGroups: classics, then categories in first-seen order, ✓ for cached, hint as title", () => {
  const groups = fontSelectGroups([
    { name: "Carlito", category: "Bureau", hint: "Équivalent de Calibri", cached: true },
    { name: "Lato", category: "Moderne", hint: "Doux", cached: false },
    { name: "Caladea", category: "Bureau", hint: "", cached: false },
    { name: "", category: "Vide" },
    null,
  ]);
  assert.deepEqual(groups.map((group) => group.label), ["Polices classiques", "Polices libres — Bureau", "Polices libres — Moderne"]);
  assert.deepEqual(groups[0].options.map((option) => option.value), ["Segoe UI", "Arial", "Georgia", "Times New Roman", "Verdana", "Courier New"]);
  assert.deepEqual(groups[1].options, [
    { value: "Carlito", text: "Carlito ✓", title: "Équivalent de Calibri" },
    { value: "Caladea", text: "Caladea", title: "" },
  ]);
  assert.equal(fontSelectGroups("not a list").length, 1);
});

// A document with just what the loader touches: the style element and its text nodes.
function fakeDocument() {
  const byId = new Map();
  const head = { children: [], append(node) { this.children.push(node); byId.set(node.id, node); } };
  return {
    head,
    getElementById: (id) => byId.get(id) ?? null,
    createTextNode: (data) => ({ data }),
    createElement: () => ({ id: "", nodes: [], append(node) { this.nodes.push(node); }, get text() { return this.nodes.map((n) => n.data).join(""); } }),
  };
}

test("FontLoader.autoInstallFonts: one call at a time, reports, toast, the setting", async () => {
  const calls = [];
  let running = 0;
  const replies = {
    Lato: { resolved: "Lato", status: "downloaded", faces: [face("Lato")] },
    Calibri: { resolved: "Carlito", status: "fallback", faces: [face("Carlito", { requestedFamily: "Calibri" })] },
    Arial: { resolved: "Arial", status: "system", faces: [] },
    Inter: { resolved: "Inter", status: "cached", faces: [face("Inter")] },
  };
  const backend = {
    fontsEnsure: async (name) => {
      calls.push(name);
      running += 1;
      assert.equal(running, 1, "fonts_ensure calls overlap");
      await new Promise((resolve) => setTimeout(resolve, 1));
      running -= 1;
      if (name === "Broken") throw "Nom de police vide.";
      return replies[name] ?? { resolved: "", status: "unavailable", faces: [] };
    },
  };
  const doc = fakeDocument();
  const loader = new FontLoader({ backend, document: doc });
  const toasts = [];
  const reported = await loader.autoInstallFonts(["Arial", " Arial", "", "Broken", "Lato", "Calibri", "Inter", "Nope"], (t) => toasts.push(t));
  assert.deepEqual(calls, ["Arial", "Broken", "Lato", "Calibri", "Inter", "Nope"]);
  assert.deepEqual(reported, ["Lato", "Calibri (Carlito)"]);
  assert.deepEqual(toasts, ["Police(s) installée(s) automatiquement : Lato, Calibri (Carlito)"]);
  const style = doc.getElementById("vone-dynamic-fonts");
  const written = style.nodes.length;
  assert.deepEqual(style.text.match(/font-family:'[^']*'/g), ["font-family:'Lato'", "font-family:'Carlito'", "font-family:'Calibri'", "font-family:'Inter'"]);

  // Switched off: nothing is asked, unless the user asked for the fonts.
  calls.length = 0;
  loader.useSettings(() => ({ autoDownloadFonts: false }));
  assert.deepEqual(await loader.autoInstallFonts(["Lato"], (t) => toasts.push(t)), []);
  assert.deepEqual(calls, []);
  await loader.autoInstallFonts(["Lato"], undefined, { userAsked: true });
  assert.deepEqual(calls, ["Lato"]);
  assert.equal(toasts.length, 1);
  assert.equal(style.nodes.length, written, "faces already registered are not written again");
});
