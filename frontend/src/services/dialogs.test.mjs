import { test } from "node:test";
import assert from "node:assert/strict";
import { FileDialogs } from "./dialogs.js";

// The framework's dialog as a script: each call records its options and takes the next answer.
function setup({ answers = [], systemInfo = () => ({ documentsDir: "/home/u/Documents" }) } = {}) {
  const opened = [];
  let infoCalls = 0;
  const next = (options) => {
    opened.push(options);
    return Promise.resolve(answers.shift() ?? null);
  };
  const dialogs = new FileDialogs({
    dialog: () => ({ open: next, save: next }),
    getSystemInfo: async () => {
      infoCalls += 1;
      return systemInfo();
    },
  });
  return { dialogs, opened, infoCalls: () => infoCalls };
}

const PDF = [{ name: "PDF", extensions: ["pdf"] }];

test("pickFile: titles, list answers, and the folder it remembers", async () => {
  const { dialogs, opened } = setup({
    answers: ["/home/u/Bureau/a.pdf", ["/mnt/x/b.pdf", "/mnt/x/c.pdf"], null],
  });
  assert.deepEqual(await dialogs.pickFile(PDF, false, "a.pdf"), ["/home/u/Bureau/a.pdf"]);
  assert.deepEqual(opened[0], {
    title: "Ouvrir un fichier",
    multiple: false,
    directory: false,
    filters: PDF,
    defaultPath: "/home/u/Documents/a.pdf",
  });
  assert.deepEqual(await dialogs.pickFile(PDF, true), ["/mnt/x/b.pdf", "/mnt/x/c.pdf"]);
  assert.equal(opened[1].title, "Ouvrir des fichiers");
  assert.equal(opened[1].defaultPath, "/home/u/Bureau");
  assert.deepEqual(await dialogs.pickFile(PDF, true), []);
  assert.equal(opened[2].defaultPath, "/mnt/x");
});

test("pickFolder and saveFilePath remember what was chosen; blank answers are none", async () => {
  const { dialogs, opened } = setup({ answers: ["/srv/photos", "   ", "/home/u/Exports/out.pdf"] });
  assert.equal(await dialogs.pickFolder(), "/srv/photos");
  assert.deepEqual(opened[0], {
    title: "Choisir un dossier",
    multiple: false,
    directory: true,
    defaultPath: "/home/u/Documents",
  });
  assert.equal(await dialogs.saveFilePath("out.pdf", PDF), null);
  assert.deepEqual(opened[1], { title: "Enregistrer sous", defaultPath: "/srv/photos/out.pdf", filters: PDF });
  assert.equal(await dialogs.saveFilePath("out.pdf", PDF), "/home/u/Exports/out.pdf");
  await dialogs.pickFile(PDF);
  assert.equal(opened[3].defaultPath, "/home/u/Exports");
});

test("the documents folder is asked for once, again only after a failure, and never an AppImage mount", async () => {
  let fail = true;
  const flaky = setup({
    systemInfo: () => {
      if (fail) throw "Command sys_info not found";
      return { documentsDir: "/home/u/Documents" };
    },
  });
  await flaky.dialogs.saveFilePath("a.txt");
  assert.equal(flaky.opened[0].defaultPath, "a.txt");
  fail = false;
  await flaky.dialogs.saveFilePath("a.txt");
  await flaky.dialogs.saveFilePath("b.txt");
  assert.equal(flaky.opened[2].defaultPath, "/home/u/Documents/b.txt");
  assert.equal(flaky.infoCalls(), 2);

  const appimage = setup({ systemInfo: () => ({ documentsDir: "/tmp/.mount_Velmar/Documents" }) });
  await appimage.dialogs.pickFile(PDF, false, "a.pdf");
  assert.equal(appimage.opened[0].defaultPath, "a.pdf");
});

test("without the bridge the dialogs answer as cancelled", async () => {
  const dialogs = new FileDialogs({ dialog: () => null, getSystemInfo: async () => ({}) });
  assert.deepEqual(await dialogs.pickFile(PDF, true), []);
  assert.equal(await dialogs.pickFolder(), null);
  assert.equal(await dialogs.saveFilePath("a.pdf"), null);
});
