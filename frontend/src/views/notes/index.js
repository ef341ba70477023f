// Notes and tasks: free notes, saved at every keystroke, and a to-do list with its progress. The
// lists are the page's "notes" and "tasks" documents; every change is written whole.
import "./notes.css";
import { el } from "../../services/dom.js";
import { currentNote, firstNote, taskProgress } from "./notes-logic.js";

/** Writes a whole list; true when it was written (a failed write says nothing). */
function writeList(ctx, key, list) {
  return ctx.backend.storeSet(key, list).then(() => true, () => false);
}

/** The notes and tasks view, for the shell's view table. */
function createNotesView() {
  // The current note's id, for as long as the page lives.
  let currentId = "";

  function render(section, ctx) {
    if (ctx.state.notes.length === 0) ctx.state.notes = [firstNote(new Date().toISOString())];
    const note = currentNote(ctx.state.notes, currentId);
    section.replaceChildren(el("div", { class: "vn-notes" }, notesCard(ctx, note), tasksCard(ctx)));
  }

  function notesCard(ctx, note) {
    const notes = ctx.state.notes;
    const redrawAfterWrite = () => writeList(ctx, "notes", ctx.state.notes).then((written) => written && ctx.redraw("notes"));
    const list = el("div", { class: "vn-list", id: "ntList" },
      ...notes.map((other) => {
        const button = el("button", { type: "button", class: `vn-note-btn${other === note ? " active" : ""}` },
          String(other?.title ?? "") || "Sans titre");
        button.addEventListener("click", () => {
          currentId = other?.id;
          ctx.redraw("notes");
        });
        return button;
      }),
    );
    const title = el("input", { type: "text", id: "ntTitle", class: "vone-input vn-title", "aria-label": "Titre" });
    const body = el("textarea", { id: "ntBody", class: "vone-textarea vn-body", rows: "16", "aria-label": "Note" });
    /** @type {HTMLInputElement} */ (title).value = String(note?.title ?? "");
    /** @type {HTMLTextAreaElement} */ (body).value = String(note?.body ?? "");
    // Every keystroke is written at once, without a redraw that would move the caret.
    const save = () => {
      if (!note) return;
      note.title = /** @type {HTMLInputElement} */ (title).value;
      note.body = /** @type {HTMLTextAreaElement} */ (body).value;
      writeList(ctx, "notes", ctx.state.notes);
    };
    title.addEventListener("input", save);
    body.addEventListener("input", save);
    const remove = el("button", { type: "button", id: "ntDelete", class: "vone-btn vone-btn-ghost", title: "Supprimer la note" }, "🗑");
    remove.addEventListener("click", () => {
      ctx.state.notes = ctx.state.notes.filter((other) => other !== note);
      currentId = ctx.state.notes[0]?.id ?? "";
      redrawAfterWrite();
    });
    const add = el("button", { type: "button", id: "ntNew", class: "vone-btn vone-btn-primary" }, "+ Nouvelle note");
    add.addEventListener("click", () => {
      const created = { id: `n_${Date.now()}`, title: "Nouvelle note", body: "", updatedAt: new Date().toISOString() };
      ctx.state.notes = [created, ...ctx.state.notes];
      currentId = created.id;
      redrawAfterWrite();
    });
    return el("section", { class: "vone-card vn-notes-card" },
      el("div", { class: "vn-card-head" },
        el("h3", { class: "vone-card-title", id: "ntCount" }, `🗒️ Mes notes (${notes.length})`),
        add,
      ),
      el("div", { class: "vn-notes-body" },
        list,
        el("div", { class: "vn-editor" }, el("div", { class: "vn-title-row" }, title, remove), body),
      ),
    );
  }

  function tasksCard(ctx) {
    const tasks = ctx.state.tasks;
    const { done, total, percent } = taskProgress(tasks);
    const writeAndRedraw = () => writeList(ctx, "tasks", ctx.state.tasks).then((written) => written && ctx.redraw("notes"));
    const fill = el("span", { class: "vn-progress-fill" });
    fill.style.width = `${percent}%`;
    const field = el("input", { type: "text", id: "tkInput", class: "vone-input", placeholder: "Ajouter une tâche…", "aria-label": "Ajouter une tâche…" });
    const add = el("button", { type: "button", id: "tkAdd", class: "vone-btn vone-btn-primary", title: "Ajouter" }, "+");
    add.addEventListener("click", () => {
      const text = /** @type {HTMLInputElement} */ (field).value.trim();
      if (!text) return;
      ctx.state.tasks = [{ id: `tk_${Date.now()}`, title: text, prio: "med", due: "", done: false }, ...ctx.state.tasks];
      writeAndRedraw();
    });
    const rows = tasks.map((task) => {
      const box = el("input", { type: "checkbox", class: "vn-task-box", "aria-label": String(task?.title ?? "") });
      /** @type {HTMLInputElement} */ (box).checked = task?.done === true;
      box.addEventListener("change", () => {
        task.done = /** @type {HTMLInputElement} */ (box).checked;
        writeAndRedraw();
      });
      const remove = el("button", { type: "button", class: "vone-btn vone-btn-ghost vn-task-remove", title: "Supprimer" }, "✕");
      remove.addEventListener("click", () => {
        ctx.state.tasks = ctx.state.tasks.filter((other) => other !== task);
        writeAndRedraw();
      });
      return el("li", { class: `vn-task${task?.done === true ? " done" : ""}` },
        el("label", { class: "vn-task-label" }, box, el("span", { class: "vn-task-title" }, String(task?.title ?? ""))),
        remove,
      );
    });
    return el("section", { class: "vone-card vn-tasks-card" },
      el("div", { class: "vn-card-head" },
        el("h3", { class: "vone-card-title", id: "tkCount" }, `✅ Choses à faire (${done}/${total})`),
        el("span", { class: "vn-percent", id: "tkPercent" }, `${percent} %`),
      ),
      el("div", { class: "vn-progress", role: "progressbar", "aria-valuemin": "0", "aria-valuemax": "100", "aria-valuenow": String(percent) }, fill),
      el("div", { class: "vn-task-add" }, field, add),
      el("ul", { class: "vn-task-list", id: "tkList" }, ...rows),
    );
  }

  return Object.freeze({
    render,
    /** Makes a note the current one (the command palette's notes). */
    selectNote: (id) => {
      currentId = id;
    },
  });
}

export { createNotesView };
