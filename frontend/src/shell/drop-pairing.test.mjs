import { test } from "node:test";
import assert from "node:assert/strict";
import { BROWSER_WAIT_MS, DropPairing, NATIVE_WAIT_MS } from "./drop-pairing.js";

// A clock the test moves by hand.
function setup() {
  let now = 0;
  let timers = [];
  const opened = [];
  const pairing = new DropPairing({
    setTimer: (fn, ms) => {
      const timer = { at: now + ms, fn };
      timers.push(timer);
      return timer;
    },
    clearTimer: (timer) => {
      timers = timers.filter((t) => t !== timer);
    },
    openPath: (path) => opened.push(`path:${path}`),
  });
  const advance = (ms) => {
    now += ms;
    const due = timers.filter((t) => t.at <= now);
    timers = timers.filter((t) => t.at > now);
    for (const timer of due) timer.fn();
  };
  return { pairing, opened, advance, pending: () => timers.length };
}

test("a native drop followed by the browser's drop opens the file once, by its path", () => {
  const { pairing, opened, advance, pending } = setup();
  pairing.native(["/home/u/rapport.docx", "/home/u/autre.pdf"]);
  advance(5);
  pairing.browser({ takenByView: false, openBytes: () => opened.push("bytes") });
  advance(NATIVE_WAIT_MS * 2);
  assert.deepEqual(opened, ["path:/home/u/rapport.docx"]);
  assert.equal(pending(), 0);
});

test("the browser's drop followed by a native drop also opens once, by path", () => {
  const { pairing, opened, advance } = setup();
  pairing.browser({ takenByView: false, openBytes: () => opened.push("bytes") });
  advance(10);
  pairing.native(["/home/u/agenda.ics"]);
  advance(NATIVE_WAIT_MS * 2);
  assert.deepEqual(opened, ["path:/home/u/agenda.ics"]);
});

test("each half alone still opens: bytes without the desktop, the path without a browser drop", () => {
  const browserOnly = setup();
  browserOnly.pairing.browser({ takenByView: false, openBytes: () => browserOnly.opened.push("bytes") });
  browserOnly.advance(BROWSER_WAIT_MS - 1);
  assert.deepEqual(browserOnly.opened, []);
  browserOnly.advance(1);
  assert.deepEqual(browserOnly.opened, ["bytes"]);

  const nativeOnly = setup();
  nativeOnly.pairing.native(["/tmp/a.pdf"]);
  nativeOnly.advance(NATIVE_WAIT_MS);
  assert.deepEqual(nativeOnly.opened, ["path:/tmp/a.pdf"]);
});

test("a drop that a view's own zone took opens nothing in the shell; empty native drops are ignored", () => {
  const { pairing, opened, advance, pending } = setup();
  pairing.native(["/tmp/a.pdf"]);
  pairing.browser({ takenByView: true, openBytes: () => opened.push("bytes") });
  pairing.native([]);
  pairing.native("not a list");
  pairing.native([""]);
  advance(NATIVE_WAIT_MS * 2);
  assert.deepEqual(opened, []);
  assert.equal(pending(), 0);
});
