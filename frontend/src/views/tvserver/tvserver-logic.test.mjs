import { test } from "node:test";
import assert from "node:assert/strict";
import { normaliseSettings, startValues, withFolder } from "./tvserver-logic.js";

test("settings read from the store fall back to their defaults", () => {
  const defaults = { folders: [], name: "Velmarix Media Server", port: 8096 };
  for (const value of [null, "x", {}, { folders: "a", name: "", port: 0 }]) assert.deepEqual(normaliseSettings(value), defaults);
  assert.deepEqual(normaliseSettings({ folders: ["/a", "/b", "/a", 3], name: "Salon", port: 9000 }),
    { folders: ["/a", "/b"], name: "Salon", port: 9000 });
});

test("a start sends the trimmed name or the default, and the port or 8096", () => {
  assert.deepEqual(startValues("  ", ""), { name: "Velmarix Media Server", port: 8096 });
  assert.deepEqual(startValues(" Films du Salon ", "9100"), { name: "Films du Salon", port: 9100 });
});

test("a folder already listed is not added again", () => {
  assert.deepEqual(withFolder(["/a"], "/a"), ["/a"]);
  assert.deepEqual(withFolder(["/a"], "/b"), ["/a", "/b"]);
});
