import { test } from "node:test";
import assert from "node:assert/strict";
import { canGoUp, cloudSize, entryIcon, filterEntries, folderName, linkedFolders, parentPath } from "./cloud-logic.js";

test("the parent of a path stops at a separator at position 2 or earlier", () => {
  const cases = [["/home/jean/Dropbox/Photos/", "/home/jean/Dropbox"], ["/home", "/home"], ["/a/b", "/a/b"], ["/ab/c", "/ab"],
    ["/abc/d", "/abc"], ["C:\\Users\\x", "C:\\Users"], ["C:\\Users", "C:\\Users"], ["/", ""]];
  for (const [path, parent] of cases) assert.equal(parentPath(path), parent, path);
});

test("going up is offered below the root, and only when it changes the path", () => {
  const cases = [
    ["/home/jean/Dropbox", "/home/jean/Dropbox/", false],
    ["/home/jean/DROPBOX/Photos", "/home/jean/Dropbox", true],
    ["/mnt", "/mnt/cloud", false],   // shallow: its parent is itself
    ["", "/x", false],
  ];
  for (const [listing, root, expected] of cases) assert.equal(canGoUp(listing, root), expected, listing);
});

test("sizes, icons, names and linked folders", () => {
  assert.deepEqual([cloudSize(0), cloudSize(undefined), cloudSize(149), cloudSize(1536)], ["—", "—", "149 o", "1.5 Ko"]);
  const icons = [[{ isDir: true, ext: "pdf" }, "📁"], [{ ext: "PDF" }, "📕"], [{ ext: "md" }, "📝"], [{ ext: "tsv" }, "📊"],
    [{ ext: "pptx" }, "📽️"], [{ ext: "avif" }, "🖼️"], [{ ext: "ts" }, "🎬"], [{ ext: "opus" }, "🎵"], [{ ext: "7z" }, "🗜️"], [{ ext: "exe" }, "📄"]];
  for (const [entry, icon] of icons) assert.equal(entryIcon(entry), icon, JSON.stringify(entry));
  assert.deepEqual([folderName("/"), folderName("/home/jean/Nuage/"), folderName("D:\\Partage")], ["Mon Cloud", "Nuage", "Partage"]);
  assert.deepEqual(linkedFolders({ a: 1 }), []);
  assert.deepEqual(linkedFolders([{ id: "cf_1", name: "a", path: "/a" }, null, { id: "x" }]), [{ id: "cf_1", name: "a", path: "/a" }]);
  assert.deepEqual(filterEntries([{ name: "Photo.JPG" }, { name: "doc" }], "pHo"), [{ name: "Photo.JPG" }]);
});
