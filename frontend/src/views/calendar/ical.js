// iCalendar files of the calendar: the import of the events a file holds and the export of the
// whole list. Pure: no page, no clock (the caller makes the ids).

/** The colour of every imported event, the first of the colour list. */
const IMPORT_COLOR = "#2563eb";
const DEFAULT_TITLE = "Rendez-vous";
const DATE_ONLY_TIME = "09:00";

// DTSTART, its parameters (anything but ":"), ":", the date and an optional "T" with hours and
// minutes; further digits (the seconds) and a final Z are left unread.
const START_PATTERN = /DTSTART[^:]*:(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2}))?/;

/**
 * The events of an iCalendar text, in file order: {title, date, time}. An event without a
 * readable start is left out. Times are taken as written, without any time-zone conversion.
 * @param {string} text
 * @returns {{title: string, date: string, time: string}[]}
 */
function readCalendarEvents(text) {
  const events = [];
  for (const piece of String(text ?? "").split("BEGIN:VEVENT").slice(1)) {
    const start = START_PATTERN.exec(piece);
    if (!start) continue;
    const [, year, month, day, hours, minutes] = start;
    events.push({
      title: summaryOf(piece) || DEFAULT_TITLE,
      date: `${year}-${month}-${day}`,
      time: hours === undefined ? DATE_ONLY_TIME : `${hours}:${minutes}`,
    });
  }
  return events;
}

/** The rest of the line after the first "SUMMARY:", trimmed; a SUMMARY with parameters is not read. */
function summaryOf(piece) {
  const at = piece.indexOf("SUMMARY:");
  if (at < 0) return "";
  const rest = piece.slice(at + "SUMMARY:".length);
  const end = rest.search(/[\r\n]/);
  return (end < 0 ? rest : rest.slice(0, end)).trim();
}

/**
 * The calendar events to append for an imported text.
 * @param {string} text
 * @param {() => string} makeId
 */
function importedEvents(text, makeId) {
  return readCalendarEvents(text).map(({ title, date, time }) => ({ id: makeId(), title, date, time, color: IMPORT_COLOR }));
}

/** @param {number} count */
function calendarImportToast(count) {
  return `${count} rendez-vous importé(s) !`;
}

/**
 * The export file: CR LF between lines, none after the last, the title as it is.
 * An event whose time was cleared gets a date-only start: "T" followed by "00" alone is no time,
 * and readers refuse the whole file for it.
 * @param {Array<{date?: unknown, time?: unknown, title?: unknown}>} events
 */
function calendarExportText(events) {
  const lines = ["BEGIN:VCALENDAR", "VERSION:2.0"];
  for (const event of events) {
    const date = String(event.date ?? "").replaceAll("-", "");
    const time = String(event.time ?? "").replaceAll(":", "");
    lines.push(
      "BEGIN:VEVENT",
      /^\d{4}$/.test(time) ? `DTSTART:${date}T${time}00` : `DTSTART;VALUE=DATE:${date}`,
      `SUMMARY:${String(event.title ?? "")}`,
      "END:VEVENT",
    );
  }
  lines.push("END:VCALENDAR");
  return lines.join("\r\n");
}

export { IMPORT_COLOR, calendarExportText, calendarImportToast, importedEvents, readCalendarEvents };
