// The rules of the notes and tasks view, without the page: the first note of an empty list, the
// current note, and the tasks' progress. Pure.

const FIRST_NOTE_BODY =
  "Écrivez vos idées, recettes, listes de courses ou rappels ici : tout s’enregistre automatiquement.";

/**
 * The note shown in an empty list (kept in memory only; the next change writes it).
 * @param {string} now ISO 8601 UTC time
 */
function firstNote(now) {
  return { id: "n1", title: "Ma première note", body: FIRST_NOTE_BODY, updatedAt: now };
}

/**
 * The current note: the remembered one while it is in the list, else the first.
 * @param {Array<Record<string, unknown>>} notes
 * @param {unknown} currentId
 */
function currentNote(notes, currentId) {
  return notes.find((note) => note?.id === currentId) ?? notes[0];
}

/**
 * Ticked tasks, all tasks and the rounded percentage (0 without any task).
 * @param {Array<Record<string, unknown>>} tasks
 */
function taskProgress(tasks) {
  const total = tasks.length;
  const done = tasks.filter((task) => task?.done === true).length;
  return { done, total, percent: total === 0 ? 0 : Math.round((done / total) * 100) };
}

export { currentNote, firstNote, taskProgress };
