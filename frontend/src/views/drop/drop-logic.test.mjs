import { test } from "node:test";
import assert from "node:assert/strict";
import { arrival, pinReplaced, sharedPaths, withShared } from "./drop-logic.js";

const entry = (name, at) => ({ name, path: `/inbox/${name}`, size: 1, receivedAt: at });

test("a new newest entry is announced, even when the list is full", () => {
  const full = { receivedFiles: Array.from({ length: 80 }, (_, i) => entry(`f${80 - i}.jpg`, "10:00:00")) };
  const next = { receivedFiles: [entry("f81.jpg", "10:00:05"), ...full.receivedFiles.slice(0, 79)] };
  assert.deepEqual(arrival(full, next), { name: "f81.jpg" });
  assert.equal(arrival(next, next), null);
  // The same name received again at another time is a new file.
  assert.deepEqual(arrival(next, { receivedFiles: [entry("f81.jpg", "10:00:09"), ...next.receivedFiles] }), { name: "f81.jpg" });
  assert.deepEqual(arrival({ receivedFiles: [] }, { receivedFiles: [entry("a.pdf", "09:00:00")] }), { name: "a.pdf" });
  assert.equal(arrival(null, { receivedFiles: [] }), null);
});

test("shared paths come from the status and are added once each", () => {
  assert.deepEqual(sharedPaths({ sharedFiles: [{ path: "/a" }, { path: "" }, {}] }), ["/a"]);
  assert.deepEqual(sharedPaths(null), []);
  assert.deepEqual(withShared(["/a", "/b"], ["/b", "/c", "/c"]), ["/a", "/b", "/c"]);
});

test("a PIN replaced while the server runs is reported; a stop, a start or another port is not", () => {
  const running = (pin, port = 8098) => ({ running: true, port, pin });
  const cases = [
    [running("482193"), running("7302218845"), "7302218845"],
    [running("482193"), running("482193"), ""],
    [{ running: false, port: 8098, pin: "482193" }, running("551020"), ""],
    [running("482193"), { running: false, port: 8098, pin: "482193" }, ""],
    [running("482193", 8098), running("551020", 8099), ""],
    [null, running("482193"), ""],
  ];
  for (const [before, after, expected] of cases) assert.equal(pinReplaced(before, after), expected);
});
