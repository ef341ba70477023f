import { test } from "node:test";
import assert from "node:assert/strict";
import { FocusTimer, focusLabel } from "./focus-timer.js";

// A hand-cranked clock: tick(n) runs the timer's interval callback n times.
function makeTimer() {
  const log = { toasts: [], chimes: 0, labels: [], active: [] };
  let callback = null;
  const timer = new FocusTimer({
    setInterval: (fn, ms) => {
      assert.equal(ms, 1000);
      callback = fn;
      return 1;
    },
    clearInterval: () => {
      callback = null;
    },
    showToast: (text) => log.toasts.push(text),
    chime: () => {
      log.chimes += 1;
    },
    onChange: (label, running) => {
      log.labels.push(label);
      log.active.push(running);
    },
  });
  const tick = (n) => {
    for (let i = 0; i < n && callback; i += 1) callback();
  };
  return { timer, log, tick, isTicking: () => callback !== null };
}

test("start, pause part way, resume", () => {
  const { timer, log, tick } = makeTimer();
  assert.equal(timer.label, "Focus");
  timer.toggle();
  assert.deepEqual(log.toasts, ["⏱ Session Focus 25 min lancée !"]);
  assert.equal(log.labels.at(-1), "25:00");
  tick(1500 - 754); // 12 min 34 s left
  assert.equal(log.labels.at(-1), "12:34");
  assert.equal(log.active.at(-1), true);
  timer.toggle();
  assert.equal(log.toasts.at(-1), "⏱ Session Focus mise en pause.");
  assert.equal(log.labels.at(-1), "12:34 (pause)");
  assert.equal(log.active.at(-1), false);
  timer.toggle();
  assert.equal(timer.remaining, 754);
  assert.equal(timer.running, true);
});

test("a right-click stops and brings back Focus", () => {
  const { timer, log, tick, isTicking } = makeTimer();
  timer.toggle();
  tick(10);
  timer.reset();
  assert.equal(isTicking(), false);
  assert.equal(log.labels.at(-1), "Focus");
  assert.equal(log.toasts.at(-1), "⏱ Minuteur Focus réinitialisé à 25:00.");
});

test("the end of a session chimes once, says so and resets to 25:00", () => {
  const { timer, log, tick, isTicking } = makeTimer();
  timer.toggle();
  tick(1499);
  assert.equal(log.chimes, 0);
  assert.equal(log.labels.at(-1), "00:01");
  tick(1);
  assert.equal(log.chimes, 1);
  assert.equal(isTicking(), false);
  assert.equal(timer.remaining, 1500);
  assert.equal(log.labels.at(-1), "Focus");
  assert.equal(log.toasts.at(-1), "🎉 Session Focus terminée ! Accordez-vous 5 min de pause.");
});

test("focusLabel", () => {
  const cases = [
    [1500, false, "Focus"],
    [1500, true, "25:00"],
    [754, true, "12:34"],
    [754, false, "12:34 (pause)"],
    [5, false, "00:05 (pause)"],
  ];
  for (const [remaining, running, expected] of cases) assert.equal(focusLabel(remaining, running), expected);
});
