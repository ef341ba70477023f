import { test } from "node:test";
import assert from "node:assert/strict";
import { Downloader } from "./download.js";

// A save dialog whose answer the test gives when it wants, and a back end that records writes.
function setup({ bridge = true, writeFails = null } = {}) {
  const calls = { dialogs: [], writes: [], toasts: [], browser: [] };
  let answer = null;
  const downloader = new Downloader({
    hasBridge: () => bridge,
    saveFilePath: (name, filters) => {
      calls.dialogs.push({ name, filters });
      return new Promise((resolve) => {
        answer = resolve;
      });
    },
    writeBase64File: async (path, blob) => {
      if (writeFails) throw writeFails;
      calls.writes.push({ path, bytes: [...new Uint8Array(await blob.arrayBuffer())] });
      return blob.size;
    },
    showToast: (text) => calls.toasts.push(text),
    browserDownload: (blob, name) => calls.browser.push(name),
  });
  const answerDialog = async (path) => {
    // Let the downloader reach its dialog before answering it.
    for (let i = 0; i < 5 && !answer; i += 1) await Promise.resolve();
    const resolve = answer;
    answer = null;
    resolve(path);
  };
  return { downloader, calls, answerDialog };
}

const pdfBlob = () => new Blob([new Uint8Array([0x25, 0x50, 0x44, 0x46])]);

test("downloadBlob: a second save while the dialog is open is dropped, and saving works again after", async () => {
  const { downloader, calls, answerDialog } = setup();
  const first = downloader.downloadBlob(pdfBlob(), "rapport.pdf");
  await Promise.resolve();
  assert.equal(downloader.saveInProgress, true);
  assert.equal(await downloader.downloadBlob(pdfBlob(), "autre.pdf"), false);
  assert.equal(calls.dialogs.length, 1);
  await answerDialog("/home/u/Documents/rapport.pdf");
  assert.equal(await first, true);
  assert.equal(downloader.saveInProgress, false);

  const second = downloader.downloadBlob(pdfBlob(), "autre.pdf");
  await answerDialog("/home/u/Documents/autre.pdf");
  assert.equal(await second, true);
  assert.equal(calls.dialogs.length, 2);
});

test("downloadBlob: the chosen path gets exactly one expected extension; the bytes are written", async () => {
  const cases = [
    ["/home/u/Documents/rapport.pdf.pdf", "/home/u/Documents/rapport.pdf"],
    ["/home/u/Documents/rapport", "/home/u/Documents/rapport.pdf"],
    ["/home/u/Documents/rapport.PDF", "/home/u/Documents/rapport.PDF"],
  ];
  for (const [chosen, written] of cases) {
    const { downloader, calls, answerDialog } = setup();
    const saving = downloader.downloadBlob(pdfBlob(), "rapport.pdf");
    await answerDialog(chosen);
    assert.equal(await saving, true);
    assert.deepEqual(calls.writes, [{ path: written, bytes: [0x25, 0x50, 0x44, 0x46] }], chosen);
    assert.deepEqual(calls.dialogs[0], {
      name: "rapport.pdf",
      filters: [{ name: "Fichier .PDF", extensions: ["pdf"] }],
    });
    assert.deepEqual(calls.toasts, [`💾 Enregistré : ${written.split("/").pop()} (dans Documents)`]);
  }
});

test("downloadBlob: a name without extension gets no filter and no extension; a root path names no folder", async () => {
  const { downloader, calls, answerDialog } = setup();
  const saving = downloader.downloadBlob(new Blob(["x"]));
  await answerDialog("/notes");
  assert.equal(await saving, true);
  assert.deepEqual(calls.dialogs, [{ name: "document", filters: undefined }]);
  assert.deepEqual(calls.writes.map((w) => w.path), ["/notes"]);
  assert.deepEqual(calls.toasts, ["💾 Enregistré : notes"]);
});

test("downloadBlob: cancelled and failed saves report themselves and free the dialog", async () => {
  const cancelled = setup();
  const saving = cancelled.downloader.downloadBlob(pdfBlob(), "a.pdf");
  await cancelled.answerDialog(null);
  assert.equal(await saving, false);
  assert.deepEqual(cancelled.calls.toasts, ["Enregistrement annulé."]);
  assert.equal(cancelled.downloader.saveInProgress, false);

  const failing = setup({ writeFails: "Écriture impossible : No space left on device (os error 28)" });
  const writing = failing.downloader.downloadBlob(pdfBlob(), "a.pdf");
  await failing.answerDialog("/media/usb/a.pdf");
  assert.equal(await writing, false);
  assert.deepEqual(failing.calls.toasts, [
    "Erreur lors de l’enregistrement : Écriture impossible : No space left on device (os error 28)",
  ]);
  assert.equal(failing.downloader.saveInProgress, false);
});

test("downloadBlob: outside the application the browser downloads the file", async () => {
  const { downloader, calls } = setup({ bridge: false });
  assert.equal(await downloader.downloadBlob(pdfBlob(), "a.pdf"), true);
  assert.deepEqual(calls.browser, ["a.pdf"]);
  assert.deepEqual(calls.toasts, ["💾 Téléchargé : a.pdf"]);
  assert.equal(calls.dialogs.length, 0);
});
