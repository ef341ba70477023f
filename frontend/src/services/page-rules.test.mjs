// Rules of the page services that need no DOM: the HTML cleaner's options, the toast filter of
// the modules' helpers, and the offline OCR paths.
import { test } from "node:test";
import assert from "node:assert/strict";
import { isHeldBackDuringSave, makeHelpers } from "./helpers.js";
import { offlineTesseract } from "./ocr.js";
import { isJavascriptUrl, purifyConfig } from "./sanitize.js";

test("purifyConfig: style elements only for mail; script, forms and frames always forbidden", () => {
  const forDocs = purifyConfig(false);
  const forMail = purifyConfig(true);
  for (const tag of ["script", "iframe", "object", "embed", "form", "input", "button", "textarea", "select", "meta", "link", "base"]) {
    assert.ok(forDocs.FORBID_TAGS.includes(tag), tag);
    assert.ok(forMail.FORBID_TAGS.includes(tag), tag);
  }
  assert.ok(forDocs.FORBID_TAGS.includes("style"));
  assert.deepEqual(forDocs.ADD_TAGS, []);
  assert.ok(!forMail.FORBID_TAGS.includes("style"));
  assert.deepEqual(forMail.ADD_TAGS, ["style"]);
  for (const attribute of ["onerror", "onload", "onclick", "onmouseover", "onfocus", "onblur", "onmouseenter"]) {
    assert.ok(forMail.FORBID_ATTR.includes(attribute), attribute);
  }
  assert.ok(forMail.ADD_ATTR.includes("bgcolor") && forMail.ADD_ATTR.includes("target"));
});

test("isJavascriptUrl: the spellings a browser would still run", () => {
  const cases = [
    ["javascript:alert(1)", true],
    ["JavaScript:alert(1)", true],
    ["  javascript:alert(1)", true],
    ["java\tscript:alert(1)", true],
    ["java\nscript:alert(1)", true],
    ["\u0000javascript:alert(1)", true],
    ["https://example.org/javascript:", false],
    ["#javascript:", false],
    ["mailto:a@b.fr", false],
  ];
  for (const [url, expected] of cases) assert.equal(isJavascriptUrl(url), expected, JSON.stringify(url));
});

test("the helpers' toast holds back a module's own save messages only while a save dialog is open", () => {
  const cases = [
    ["Document Word (.docx) exporté !", true, true],
    ["PDF téléchargé", true, true],
    ["Document prête à imprimer", true, true],
    ["EXPORTÉ", true, true],
    ["Document Word (.docx) exporté !", false, false],
    ["Police « Lato » prête !", true, false],
  ];
  for (const [text, saving, held] of cases) assert.equal(isHeldBackDuringSave(text, saving), held, `${text} ${saving}`);

  const shown = [];
  const downloader = { saveInProgress: true, downloadBlob: async () => true };
  const root = { querySelector: () => null, querySelectorAll: () => [] };
  const helpers = makeHelpers(root, { showToast: (text) => shown.push(text), downloader });
  helpers.showToast("Présentation PowerPoint (.pptx) téléchargée !");
  helpers.showToast("Image copiée");
  downloader.saveInProgress = false;
  helpers.showToast("Présentation PowerPoint (.pptx) téléchargée !");
  assert.deepEqual(shown, ["Image copiée", "Présentation PowerPoint (.pptx) téléchargée !"]);
  assert.deepEqual(Object.keys(helpers), ["$", "$$", "showToast", "downloadBlob", "incrementProcessed", "bindDropzone", "loadLibrary"]);
});

test("offline OCR: every entry point gets the local files, whatever paths the caller passes", async () => {
  const seen = [];
  const library = {
    OEM: { LSTM_ONLY: 1 },
    createWorker: async (...args) => seen.push(["createWorker", ...args]),
    recognize: async (...args) => seen.push(["recognize", ...args]),
    detect: async (...args) => seen.push(["detect", ...args]),
  };
  const ocr = offlineTesseract(library, "vone://localhost/index.html");
  const local = {
    workerPath: "vone://localhost/vendor/tesseract/worker.min.js",
    corePath: "vone://localhost/vendor/tesseract/core",
    langPath: "vone://localhost/vendor/tesseract/lang",
    cacheMethod: "none",
    gzip: true,
    workerBlobURL: false,
  };
  await ocr.recognize("canvas", "fra+eng");
  await ocr.recognize("canvas", "fra+eng", { langPath: "https://cdn.example/", logger: "L" });
  await ocr.createWorker("eng", 1, { corePath: "https://cdn.example/core" });
  await ocr.detect("canvas");
  assert.deepEqual(seen[0], ["recognize", "canvas", "fra+eng", local]);
  assert.deepEqual(seen[1], ["recognize", "canvas", "fra+eng", { ...local, logger: "L" }]);
  assert.deepEqual(seen[2], ["createWorker", "eng", 1, local, {}]);
  assert.deepEqual(seen[3], ["detect", "canvas", local]);
  assert.equal(ocr.OEM.LSTM_ONLY, 1);
});
