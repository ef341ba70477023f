import { test } from "node:test";
import assert from "node:assert/strict";
import { changedOperations, newName, previewRenames, renameToasts, splitName } from "./rename-logic.js";

const NONE = { prefix: "", suffix: "", find: "", replace: "", numbering: false };

test("the extension starts at the last dot unless the dot starts the name", () => {
  const cases = [["photo.JPG", "photo", ".JPG"], [".bashrc", ".bashrc", ""], ["archive.tar.gz", "archive.tar", ".gz"],
    ["LISEZMOI", "LISEZMOI", ""], ["fin.", "fin", "."]];
  for (const [name, base, extension] of cases) assert.deepEqual(splitName(name), { base, extension }, name);
});

test("new names: prefix, 3-digit numbering, replacement in the base only, suffix", () => {
  const cases = [
    ["photo.JPG", 0, { ...NONE, prefix: "A_", numbering: true }, "A_001_photo.JPG"],
    ["photo.JPG", 11, { ...NONE, numbering: true }, "012_photo.JPG"],
    ["jpg.jpg.jpg", 0, { ...NONE, find: "jpg", replace: "img" }, "img.img.jpg"],
    ["été été.txt", 0, { ...NONE, find: "été", replace: "hiver", suffix: "_2026" }, "hiver hiver_2026.txt"],
    [".config", 0, { ...NONE, suffix: "_old" }, ".config_old"],
  ];
  for (const [name, index, rule, expected] of cases) assert.equal(newName(name, index, rule), expected, name);
});

test("the preview targets the same folder and only changed names are sent", () => {
  const files = [{ path: "/h/Images/a.png", name: "a.png" }, { path: "/h/Images/b.png", name: "b.png" }];
  const rule = { ...NONE, find: "a", replace: "z" };
  const preview = previewRenames(files, rule);
  assert.deepEqual(preview.map((row) => row.to), ["/h/Images/z.png", "/h/Images/b.png"]);
  assert.deepEqual(changedOperations(preview), [{ from: "/h/Images/a.png", to: "/h/Images/z.png" }]);
  assert.deepEqual(changedOperations(previewRenames(files, NONE)), []);
});

test("the toasts count the renames that succeeded and report the failures", () => {
  assert.deepEqual(renameToasts([{ ok: true }, { ok: true }], 2), ["2 fichier(s) renommé(s) !"]);
  assert.deepEqual(renameToasts([{ ok: true }, { ok: false, skipped: true, error: "Le fichier existe déjà" }, { ok: false, error: "x" }], 3),
    ["1 fichier(s) renommé(s) !", "⚠️ 2 fichier(s) non renommé(s) : Le fichier existe déjà"]);
  assert.deepEqual(renameToasts(null, 4), ["4 fichier(s) renommé(s) !"]);
});
