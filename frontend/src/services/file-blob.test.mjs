import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileBlob } from "./file-blob.js";

const bytes = new Uint8Array([0, 1, 127, 128, 255]);
const base64 = Buffer.from(bytes).toString("base64");

// A file scheme answering as told, and a back end that reads every file (recording each read).
function io(scheme) {
  const reads = [];
  const fetched = [];
  return {
    reads,
    fetched,
    fetch: async (url) => {
      fetched.push(url);
      if (scheme === "refused") throw new TypeError("Load failed");
      if (scheme === "404") return new Response("", { status: 404 });
      const headers = scheme === "huge" ? { "Content-Length": "83886081" } : {};
      return new Response(bytes, { status: 200, headers });
    },
    toAssetUrl: (path) => `vone-asset://localhost/${encodeURIComponent(path)}`,
    readFileDirect: async (path) => {
      reads.push(path);
      return { path, name: path.split("/").pop(), size: 5, base64: scheme === "huge" ? "" : base64 };
    },
  };
}

const CASES = [
  // name, path, scheme, read by the back end, contents expected
  ["in the scheme's scope", "/home/u/Images/a.jpg", "ok", false, true],
  ["outside the scope", "/mnt/a.jpg", "refused", true, true],
  ["missing for the scheme", "/home/u/b.png", "404", true, true],
  ["protected file: never through the scheme", "/home/u/c.VONEENC", "ok", true, true],
  ["larger than the back end sends whole", "/home/u/d.tif", "huge", true, false],
];

for (const [name, path, scheme, backEnd, contents] of CASES) {
  test(`readFileBlob: ${name}`, async () => {
    const fake = io(scheme);
    const file = await readFileBlob(path, fake);
    assert.equal(file.path, path);
    assert.equal(file.name, path.split("/").pop());
    assert.deepEqual(fake.reads, backEnd ? [path] : []);
    assert.equal(fake.fetched.length, name.startsWith("protected") ? 0 : 1);
    if (!contents) return assert.equal(file.blob, null);
    assert.deepEqual(new Uint8Array(await file.blob.arrayBuffer()), bytes);
    assert.equal(file.size, 5);
  });
}
