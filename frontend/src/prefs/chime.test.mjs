import { test } from "node:test";
import assert from "node:assert/strict";
import { playChime } from "./chime.js";

test("three sine notes 0.14 s apart, each rising, falling and stopping on time", async () => {
  const notes = [];
  let closed = false;
  class FakeContext {
    currentTime = 10;
    destination = {};
    createOscillator() {
      const note = { type: "", frequency: { value: 0 }, ramps: [], connect() {} };
      note.start = (at) => (note.startAt = at);
      note.stop = (at) => (note.stopAt = at);
      notes.push(note);
      return note;
    }
    createGain() {
      const note = notes.at(-1);
      return {
        connect() {},
        gain: {
          setValueAtTime: (value, at) => note.ramps.push(["set", value, at]),
          exponentialRampToValueAtTime: (value, at) => note.ramps.push(["ramp", value, at]),
        },
      };
    }
    close() {
      closed = true;
      return Promise.resolve();
    }
  }
  playChime(FakeContext);
  const round = (x) => Math.round(x * 1000) / 1000;
  assert.deepEqual(
    notes.map((n) => [n.type, n.frequency.value, round(n.startAt), round(n.stopAt)]),
    [
      ["sine", 523.25, 10, 10.5],
      ["sine", 659.25, 10.14, 10.64],
      ["sine", 783.99, 10.28, 10.78],
    ],
  );
  assert.deepEqual(
    notes[1].ramps.map(([kind, value, at]) => [kind, value, round(at)]),
    [
      ["set", 0.001, 10.14],
      ["ramp", 0.14, 10.18],
      ["ramp", 0.001, 10.59],
    ],
  );
  await new Promise((resolve) => setTimeout(resolve, 1100));
  assert.equal(closed, true);
});

test("no audio context: nothing plays and nothing fails", () => {
  assert.doesNotThrow(() => playChime(undefined));
  assert.doesNotThrow(() =>
    playChime(
      class {
        constructor() {
          throw new Error("no audio device");
        }
      },
    ),
  );
});
