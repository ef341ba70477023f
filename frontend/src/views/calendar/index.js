// The calendar: a month grid with the appointments of each day, the selected day's card, and the
// import and export of iCalendar files. The list is the page's "calendar" document; every change
// is written whole and the view is drawn again from it.
import "./calendar.css";
import { readableTextOn } from "../../services/contrast.js";
import { el, mirroredIcon } from "../../services/dom.js";
import { calendarExportText, calendarImportToast, importedEvents } from "./ical.js";
import {
  PILLS_PER_CELL,
  WEEKDAY_HEADS,
  eventLabel,
  eventsOfDay,
  localDayKey,
  monthCells,
  monthTitle,
  shiftMonth,
} from "./month-grid.js";

const COLORS = Object.freeze([
  { value: "#2563eb", label: "Général" },
  { value: "#059669", label: "Famille / Perso" },
  { value: "#dc2626", label: "Important" },
]);
const ICS_FILTER = Object.freeze({ name: "Calendrier (.ics)", extensions: ["ics"] });
const EXPORT_NAME = "calendrier-velmarix.ics";

/**
 * Writes the whole list; true when it was written. A failed write says nothing: the list in
 * memory keeps the change and the next write of the same list carries it.
 */
function writeEvents(ctx) {
  return ctx.backend.storeSet("calendar", ctx.state.events).then(() => true, () => false);
}

/** The calendar view, for the shell's view table. */
function createCalendarView() {
  // What the view shows, for as long as the page lives: the month and the selected day.
  const today = new Date();
  const view = {
    shown: { year: today.getFullYear(), month: today.getMonth() },
    selected: localDayKey(today),
  };

  /** Appends the events of an iCalendar text, writes the list and reports the count. */
  async function importCalendarText(text, ctx) {
    const added = importedEvents(text, () => `ev_${Date.now()}${Math.random()}`);
    ctx.state.events = [...ctx.state.events, ...added];
    if (!(await writeEvents(ctx))) return;
    ctx.showToast(calendarImportToast(added.length));
    ctx.redraw("calendar");
  }

  function render(section, ctx) {
    const root = el("div", { class: "vc-calendar" }, monthCard(ctx), dayCard(ctx));
    section.replaceChildren(root);
  }

  function monthCard(ctx) {
    const { year, month } = view.shown;
    const todayKey = localDayKey(new Date());
    const events = ctx.state.events;
    const grid = el("div", { class: "vc-grid", id: "calGrid" },
      ...WEEKDAY_HEADS.map((head) => el("div", { class: "vc-weekday" }, head)),
    );
    for (const cell of monthCells(year, month)) {
      const classes = ["vc-cell"];
      if (!cell.inMonth) classes.push("dim");
      if (cell.key === todayKey) classes.push("today");
      if (cell.key === view.selected) classes.push("selected");
      const box = el("button", { type: "button", class: classes.join(" "), "data-day": cell.key },
        el("span", { class: "vc-num" }, String(cell.day)),
        ...eventsOfDay(events, cell.key).slice(0, PILLS_PER_CELL).map((event) => {
          // Time and title in their own boxes: a narrow cell keeps the time whole and puts the
          // title's beginning on a line of its own.
          const pill = el("span", { class: "vc-pill", title: eventLabel(event) },
            el("span", { class: "vc-pill-time" }, String(event.time ?? "")), " ",
            el("span", { class: "vc-pill-title" }, String(event.title ?? "")));
          pill.style.backgroundColor = String(event.color ?? "");
          pill.style.color = readableTextOn(event.color);
          return pill;
        }),
      );
      box.addEventListener("click", () => {
        view.selected = cell.key;
        ctx.redraw("calendar");
      });
      grid.append(box);
    }
    const card = el("section", { class: "vone-card vc-month" },
      el("div", { class: "vc-month-head" },
        el("div", { class: "vc-nav" },
          el("button", { type: "button", id: "calPrev", class: "vone-btn", title: "Mois précédent" }, mirroredIcon("◀")),
          el("h3", { id: "calMonthTitle", class: "vc-month-title" }, monthTitle(year, month)),
          el("button", { type: "button", id: "calNext", class: "vone-btn", title: "Mois suivant" }, mirroredIcon("▶")),
        ),
        el("div", { class: "vc-actions" },
          el("button", { type: "button", id: "calImport", class: "vone-btn" }, "⬆ Importer (.ics)"),
          el("button", { type: "button", id: "calExport", class: "vone-btn" }, "⬇ Exporter (.ics)"),
        ),
      ),
      grid,
    );
    const on = (id, handler) => card.querySelector(`#${id}`)?.addEventListener("click", handler);
    on("calPrev", () => {
      view.shown = shiftMonth(view.shown, -1);
      ctx.redraw("calendar");
    });
    on("calNext", () => {
      view.shown = shiftMonth(view.shown, 1);
      ctx.redraw("calendar");
    });
    on("calImport", () => importFromDialog(ctx));
    on("calExport", () => {
      const blob = new Blob([calendarExportText(ctx.state.events)], { type: "text/calendar" });
      ctx.downloadBlob(blob, EXPORT_NAME);
    });
    return card;
  }

  function dayCard(ctx) {
    const dayEvents = eventsOfDay(ctx.state.events, view.selected);
    const title = el("input", { type: "text", id: "calTitle", class: "vone-input", placeholder: "Nouveau rendez-vous…" });
    const time = el("input", { type: "time", id: "calTime", class: "vone-input vc-time", value: "10:00" });
    const color = el("select", { id: "calColor", class: "vone-select" },
      ...COLORS.map(({ value, label }) => el("option", { value }, label)),
    );
    const add = el("button", { type: "button", id: "calAdd", class: "vone-btn vone-btn-primary" }, "+ Ajouter");
    add.addEventListener("click", () => {
      const text = /** @type {HTMLInputElement} */ (title).value.trim();
      if (!text) return;
      ctx.state.events = [...ctx.state.events, {
        id: `ev_${Date.now()}`,
        title: text,
        date: view.selected,
        time: /** @type {HTMLInputElement} */ (time).value,
        color: /** @type {HTMLSelectElement} */ (color).value,
      }];
      writeEvents(ctx).then((written) => written && ctx.redraw("calendar"));
    });
    const list = dayEvents.length === 0
      ? el("p", { class: "vc-empty" }, "Aucun rendez-vous ce jour.")
      : el("ul", { class: "vc-day-events", id: "calDayEvents" },
          ...dayEvents.map((event) => {
            const remove = el("button", { type: "button", class: "vone-btn vone-btn-ghost vc-remove", title: "Supprimer" }, "✕");
            remove.addEventListener("click", () => {
              ctx.state.events = ctx.state.events.filter((other) => other?.id !== event.id);
              writeEvents(ctx).then((written) => written && ctx.redraw("calendar"));
            });
            const row = el("li", { class: "vc-event" }, el("span", { class: "vc-event-label" }, eventLabel(event)), remove);
            row.style.borderLeftColor = String(event.color ?? "");
            return row;
          }),
        );
    return el("section", { class: "vone-card vc-day" },
      el("h3", { class: "vone-card-title", id: "calDayTitle" }, `📅 ${view.selected}`),
      el("div", { class: "vc-form" }, title, el("div", { class: "vc-form-row" }, time, color), add),
      list,
    );
  }

  async function importFromDialog(ctx) {
    const [path] = await ctx.backend.pickFile([ICS_FILTER]);
    if (!path) return;
    let text;
    try {
      text = await ctx.backend.readTextFile(path);
    } catch {
      return;
    }
    await importCalendarText(String(text ?? ""), ctx);
  }

  return Object.freeze({
    render,
    importCalendarText: (text, ctx) => {
      importCalendarText(text, ctx).catch((error) => console.error("calendar import:", error));
    },
  });
}

export { createCalendarView };
