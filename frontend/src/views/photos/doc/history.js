// Undo and redo of the document: at most 25 snapshots; a new snapshot empties the redo stack.

const SNAPSHOT_LIMIT = 25;

class SnapshotHistory {
  /** @type {object[]} */
  undoStack = [];
  /** @type {object[]} */
  redoStack = [];

  /** Records the state before a change. */
  push(snapshot) {
    this.undoStack.push(snapshot);
    if (this.undoStack.length > SNAPSHOT_LIMIT) this.undoStack.shift();
    this.redoStack.length = 0;
  }

  /** The state to go back to, after keeping the current one for redo; null when there is none. */
  undo(current) {
    if (this.undoStack.length === 0) return null;
    this.redoStack.push(current);
    return this.undoStack.pop();
  }

  redo(current) {
    if (this.redoStack.length === 0) return null;
    this.undoStack.push(current);
    if (this.undoStack.length > SNAPSHOT_LIMIT) this.undoStack.shift();
    return this.redoStack.pop();
  }

  clear() {
    this.undoStack.length = 0;
    this.redoStack.length = 0;
  }
}

export { SNAPSHOT_LIMIT, SnapshotHistory };
