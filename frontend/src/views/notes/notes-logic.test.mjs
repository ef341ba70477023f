import { test } from "node:test";
import assert from "node:assert/strict";
import { currentNote, firstNote, taskProgress } from "./notes-logic.js";

test("the first note of an empty list, and the current note", () => {
  const note = firstNote("2026-12-14T09:30:00.000Z");
  assert.deepEqual(note, {
    id: "n1",
    title: "Ma première note",
    body: "Écrivez vos idées, recettes, listes de courses ou rappels ici : tout s’enregistre automatiquement.",
    updatedAt: "2026-12-14T09:30:00.000Z",
  });
  const notes = [{ id: "n_2" }, { id: "n_1" }];
  assert.equal(currentNote(notes, "n_1"), notes[1]);
  assert.equal(currentNote(notes, "n_gone"), notes[0]);
  assert.equal(currentNote(notes, ""), notes[0]);
  assert.equal(currentNote([], "n_1"), undefined);
});

test("task progress: ticked over all, rounded, 0 without tasks", () => {
  const cases = [
    [[], { done: 0, total: 0, percent: 0 }],
    [[{ done: true }, { done: false }, { done: true }, { done: false }], { done: 2, total: 4, percent: 50 }],
    [[{ done: true }, { done: false }, { done: false }], { done: 1, total: 3, percent: 33 }],
    [[{ done: true }, { done: true }, { done: false }], { done: 2, total: 3, percent: 67 }],
    [[{ done: "true" }, {}], { done: 0, total: 2, percent: 0 }],
  ];
  for (const [tasks, expected] of cases) assert.deepEqual(taskProgress(tasks), expected, JSON.stringify(tasks));
});
