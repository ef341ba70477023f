import { test } from "node:test";
import assert from "node:assert/strict";
import { JSDOM } from "jsdom";

const dom = new JSDOM("<!DOCTYPE html><body></body>");
globalThis.document = dom.window.document;
const { mountSheetsEditor } = await import("./editor.js");

/** A promise with its settling functions, standing for a reply the back end has not sent yet. */
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A back end whose every reply waits until the test sends it. */
function pendingBackend() {
  const calls = [];
  const call = (name) => (...args) => {
    const reply = deferred();
    calls.push({ name, args: structuredClone(args), ...reply });
    return reply.promise;
  };
  return {
    calls,
    named: (name) => calls.filter((c) => c.name === name),
    calcSheetmaison: call("calc"),
    writeXlsxmaison: call("writeXlsx"),
    readXlsxmaison: call("readXlsx"),
    writeBase64File: call("writeCsv"),
    saveFilePath: (name) => Promise.resolve(`/tmp/${name}`),
    pickFile: () => Promise.resolve(["/tmp/classeur.xlsx"]),
  };
}

function mount(backend, extra = {}) {
  const root = document.createElement("div");
  document.body.append(root);
  const toasts = [];
  const handle = mountSheetsEditor(root, { backend, showToast: (text) => toasts.push(text), ...extra });
  const $ = (selector) => root.querySelector(selector);
  return { root, toasts, handle, $ };
}

function typeEnter(view, text) {
  const input = view.$(".vs-formula");
  input.value = text;
  input.dispatchEvent(new dom.window.Event("input"));
  input.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
}

const reply = (values) => ({ values, numeric: {} });

test("a commit does not wait for the calculation before it, and replies are applied as they arrive", async () => {
  const backend = pendingBackend();
  const view = mount(backend);
  backend.named("calc")[0].resolve(reply({ A1: "Catégorie" }));
  await settle();

  typeEnter(view, "1");
  typeEnter(view, "2");
  const [, first, second] = backend.named("calc");
  assert.ok(first && second, "the second commit went out before the first reply");
  assert.equal(first.args[0].A1, "1");
  assert.equal(second.args[0].A1, "2");

  second.resolve(reply({ A1: "deux" }));
  await settle();
  assert.equal(view.$("td[data-ref=A1]").textContent, "deux");
  assert.equal(view.$(".vs-ref").textContent, "A2", "Enter moved down once its reply came");

  first.resolve(reply({ A1: "un" }));
  await settle();
  assert.equal(view.$("td[data-ref=A1]").textContent, "un", "the later arrival is shown");
  assert.equal(view.$(".vs-ref").textContent, "A2", "a stale reply does not move the selection again");

  // A failed calculation leaves the grid as it was and the selection where it is.
  typeEnter(view, "=1/");
  backend.named("calc")[3].reject("moteur indisponible");
  await settle();
  assert.equal(view.$("td[data-ref=A1]").textContent, "un");
  assert.equal(view.$(".vs-ref").textContent, "A2");
  view.root.remove();
});

test("file buttons stay disabled while their command runs, so a second click starts nothing", async () => {
  const cases = [
    { button: ".vs-save", command: "writeXlsx", failure: "Impossible d’enregistrer le fichier : disque plein",
      success: "Classeur Excel enregistré avec succès !" },
    { button: ".vs-csv", command: "writeCsv", failure: "Impossible d’enregistrer le fichier : disque plein",
      success: "Tableau exporté en CSV !" },
    { button: ".vs-open", command: "readXlsx", failure: "Impossible d’ouvrir ce fichier Excel : disque plein",
      success: "Classeur « Ventes » ouvert !", value: { title: "Ventes", sheets: [{ name: "S1", cells: { A1: "x" } }] } },
  ];
  for (const c of cases) {
    const backend = pendingBackend();
    const view = mount(backend);
    backend.named("calc")[0].resolve(reply({}));
    const button = view.$(c.button);
    for (const outcome of ["failure", "success"]) {
      button.click();
      await settle();
      assert.equal(button.disabled, true, `${c.button} while running`);
      button.click();
      await settle();
      const runs = backend.named(c.command);
      assert.equal(runs.length, outcome === "failure" ? 1 : 2, `${c.button}: one command per press`);
      if (outcome === "failure") runs.at(-1).reject("disque plein");
      else runs.at(-1).resolve(c.value ?? 1234);
      await settle();
      assert.equal(button.disabled, false, `${c.button} after ${outcome}`);
      assert.equal(view.toasts.at(-1), c[outcome]);
    }
    view.root.remove();
  }
});

test("a font made ready becomes the grid's font at once and stays after the grid is rebuilt", async () => {
  const backend = pendingBackend();
  let ready;
  const view = mount(backend, { fillFontSelect: (select, onReady) => { ready = onReady; } });
  backend.named("calc")[0].resolve(reply({}));
  await settle();
  assert.equal(view.$("table").style.fontFamily, '"Segoe UI", sans-serif');
  ready("Carlito");
  assert.equal(view.$("table").style.fontFamily, "\"Carlito\", sans-serif");
  typeEnter(view, "7");
  backend.named("calc")[1].resolve(reply({ A1: "7" }));
  await settle();
  assert.equal(view.$("table").style.fontFamily, "\"Carlito\", sans-serif");
  // A name cannot close its quotes and add declarations.
  ready('Evil", serif; color: red; x:"');
  assert.equal(view.$("table").style.color, "");
  view.root.remove();
});

test("a long grid drawn in slices ends with every cell, and a selection across the first slice's end is kept", async () => {
  const backend = pendingBackend();
  const view = mount(backend);
  backend.named("calc")[0].resolve(reply({}));
  await settle();
  const text = Array.from({ length: 250 }, (_, r) => Array.from({ length: 16 }, (_, c) => String(r * 16 + c)).join(";")).join("\n");
  const rows = () => view.root.querySelectorAll("tbody tr").length;
  const drawnAll = async () => {
    for (let i = 0; i < 20 && rows() < 250; i++) await settle();
  };

  view.handle.openCsvText("grand.csv", text);
  backend.named("calc")[1].resolve(reply({ A250: "3984" }));
  await settle();
  assert.ok(rows() < 250, "the first rows come before the others");
  // A second drawing started meanwhile replaces the first one's slices instead of adding to them.
  view.handle.openCsvText("grand.csv", text);
  backend.named("calc")[2].resolve(reply({ A250: "3984" }));
  await drawnAll();
  assert.equal(rows(), 250);
  assert.equal(view.root.querySelectorAll("td[data-ref]").length, 250 * 16);
  assert.equal(view.$("td[data-ref=P249]").textContent, String(248 * 16 + 15));
  assert.equal(view.$("td[data-ref=A250]").textContent, "3984");
  assert.deepEqual([...view.root.querySelectorAll("tbody th")].map((th) => Number(th.textContent)),
    Array.from({ length: 250 }, (_, i) => i + 1), "every row once, in order");

  // Enter in the first slice's last row moves the selection into a row drawn later.
  view.$("td[data-ref=C60]").click();
  typeEnter(view, "fin");
  backend.named("calc")[3].resolve(reply({ C60: "fin" }));
  await settle();
  await drawnAll();
  assert.equal(view.$(".vs-ref").textContent, "C61");
  assert.deepEqual([...view.root.querySelectorAll(".vs-selected")].map((td) => td.dataset.ref), ["C61"]);
  view.$("td[data-ref=B200]").click();
  assert.deepEqual([...view.root.querySelectorAll(".vs-selected")].map((td) => td.dataset.ref), ["B200"]);
  assert.equal(view.$("td[data-ref=C60]").textContent, "fin");
  view.root.remove();
});
