import { test } from "node:test";
import assert from "node:assert/strict";
import { defaultDialogPath, fixSavePath, folderToRemember, parentFolderName } from "./paths.js";

test("defaultDialogPath: absolute names, remembered folder, documents folder, separators", () => {
  const cases = [
    // name, remembered, documents, expected
    ["/tmp/a.pdf", "/home/u/Images", "/home/u/Documents", "/tmp/a.pdf"],
    ["C:\\x\\a.pdf", null, null, "C:\\x\\a.pdf"],
    ["D:/x/a.pdf", null, null, "D:/x/a.pdf"],
    ["\\\\server\\share\\a.pdf", null, null, "\\\\server\\share\\a.pdf"],
    ["a.pdf", "/home/u/Images", "/home/u/Documents", "/home/u/Images/a.pdf"],
    ["a.pdf", null, "/home/u/Documents", "/home/u/Documents/a.pdf"],
    ["a.pdf", null, "/home/u/Documents/", "/home/u/Documents/a.pdf"],
    [undefined, null, "/home/u/Documents", "/home/u/Documents"],
    ["a.pdf", "C:\\Users\\u\\Docs", null, "C:\\Users\\u\\Docs\\a.pdf"],
    ["a.pdf", "C:\\", null, "C:\\a.pdf"],
    // A base that starts with a slash keeps slashes even when it holds a backslash.
    ["a.pdf", "/home/u/odd\\name", null, "/home/u/odd\\name/a.pdf"],
    // The AppImage mount is never proposed.
    ["a.pdf", null, "/tmp/.mount_Velmar1/usr/Documents", "a.pdf"],
    ["a.pdf", null, null, "a.pdf"],
    [undefined, null, null, undefined],
    ["", null, null, undefined],
  ];
  for (const [name, remembered, documents, expected] of cases) {
    assert.equal(defaultDialogPath(name, remembered, documents), expected, `${name} | ${remembered} | ${documents}`);
  }
});

test("folderToRemember: the part before the last separator, never empty or an AppImage mount", () => {
  const cases = [
    ["/home/u/Documents/a.pdf", "/home/u/Documents"],
    ["C:\\Users\\u\\a.pdf", "C:\\Users\\u"],
    ["C:\\a.pdf", "C:\\"],
    ["/a.pdf", null],
    ["a.pdf", null],
    ["/tmp/.mount_Velmar1/x/a.pdf", null],
    ["/home/u/mixed\\dir/a.pdf", "/home/u/mixed\\dir"],
  ];
  for (const [path, expected] of cases) assert.equal(folderToRemember(path), expected, path);
});

test("fixSavePath: trims, collapses a doubled extension, appends a missing one", () => {
  const cases = [
    ["/d/report.pdf", "pdf", "/d/report.pdf"],
    ["/d/report.pdf.pdf", "pdf", "/d/report.pdf"],
    ["/d/report.PDF.pdf", "pdf", "/d/report.PDF"],
    ["/d/report.pdf.pdf.pdf", "pdf", "/d/report.pdf"],
    ["/d/report", "pdf", "/d/report.pdf"],
    ["  /d/report.PDF  ", "pdf", "/d/report.PDF"],
    ["/d/report.txt", "pdf", "/d/report.txt.pdf"],
    ["/d/archive.tar.gz", "gz", "/d/archive.tar.gz"],
    ["/d/notes", "", "/d/notes"],
    ["/d/v1.2.2", "", "/d/v1.2"],
  ];
  for (const [chosen, extension, expected] of cases) assert.equal(fixSavePath(chosen, extension), expected, chosen);
});

test("parentFolderName: the folder that holds the file, empty at the root", () => {
  assert.equal(parentFolderName("/home/u/Documents/a.pdf"), "Documents");
  assert.equal(parentFolderName("C:\\Users\\u\\a.pdf"), "u");
  assert.equal(parentFolderName("/a.pdf"), "");
  assert.equal(parentFolderName("a.pdf"), "");
});
