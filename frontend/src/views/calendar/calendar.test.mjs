// A zone far east of Greenwich: any day that went through UTC would land on the day before.
process.env.TZ = "Pacific/Kiritimati";

const { test } = await import("node:test");
const { default: assert } = await import("node:assert/strict");
const { calendarExportText, calendarImportToast, importedEvents, readCalendarEvents } = await import("./ical.js");
const { eventsOfDay, localDayKey, monthCells, monthTitle, shiftMonth } = await import("./month-grid.js");

const crlf = (lines) => lines.join("\r\n");

test("iCalendar import: the start's forms, the title, and what is left out", () => {
  const cases = [
    ["date only", "DTSTART;VALUE=DATE:20261224\nSUMMARY:Réveillon", { title: "Réveillon", date: "2026-12-24", time: "09:00" }],
    ["UTC, unconverted", "DTSTART:20261224T153000Z\nSUMMARY:Visio", { title: "Visio", date: "2026-12-24", time: "15:30" }],
    ["zone, unconverted", "DTSTART;TZID=Europe/Paris:20261224T081500\nSUMMARY:Train", { title: "Train", date: "2026-12-24", time: "08:15" }],
    ["seconds ignored", "DTSTART:20260301T235959\nSUMMARY:Minuit", { title: "Minuit", date: "2026-03-01", time: "23:59" }],
    ["SUMMARY with parameters is not read", "SUMMARY;LANGUAGE=fr:Réunion\nDTSTART:20260102T100000", { title: "Rendez-vous", date: "2026-01-02", time: "10:00" }],
    ["blank SUMMARY", "SUMMARY:   \nDTSTART:20260102T100000", { title: "Rendez-vous", date: "2026-01-02", time: "10:00" }],
    ["title trimmed, CR LF", "SUMMARY:  Dentiste \r\nDTSTART:20260102T1000\r\n", { title: "Dentiste", date: "2026-01-02", time: "10:00" }],
  ];
  for (const [name, body, expected] of cases) {
    assert.deepEqual(readCalendarEvents(`BEGIN:VCALENDAR\nBEGIN:VEVENT\n${body}\nEND:VEVENT\nEND:VCALENDAR`), [expected], name);
  }
});

test("iCalendar import: events in file order, one without a start skipped, CR LF and LF alike", () => {
  const lines = [
    "BEGIN:VCALENDAR", "PRODID:-//Exemple//FR", "SUMMARY:avant tout événement",
    "BEGIN:VEVENT", "SUMMARY:Premier", "DTSTART:20261213T100000", "END:VEVENT",
    "BEGIN:VEVENT", "SUMMARY:Sans début", "DTEND:20261213T110000", "END:VEVENT",
    "BEGIN:VEVENT", "DTSTART;VALUE=DATE:20261214", "SUMMARY:Second", "END:VEVENT",
    "END:VCALENDAR",
  ];
  const expected = [
    { title: "Premier", date: "2026-12-13", time: "10:00" },
    { title: "Second", date: "2026-12-14", time: "09:00" },
  ];
  assert.deepEqual(readCalendarEvents(lines.join("\r\n")), expected);
  assert.deepEqual(readCalendarEvents(lines.join("\n")), expected);
  assert.deepEqual(readCalendarEvents("pas un calendrier"), []);
});

test("iCalendar import: every event gets its own id and the first colour; a second import doubles", () => {
  const text = crlf(["BEGIN:VEVENT", "DTSTART:20261213T100000", "SUMMARY:A", "END:VEVENT",
    "BEGIN:VEVENT", "DTSTART:20261213T110000", "SUMMARY:B", "END:VEVENT"]);
  let n = 0;
  const makeId = () => `ev_${(n += 1)}`;
  const first = importedEvents(text, makeId);
  const list = [...first, ...importedEvents(text, makeId)];
  assert.deepEqual(list.map((event) => [event.id, event.title, event.color]), [
    ["ev_1", "A", "#2563eb"], ["ev_2", "B", "#2563eb"], ["ev_3", "A", "#2563eb"], ["ev_4", "B", "#2563eb"],
  ]);
  assert.equal(calendarImportToast(2), "2 rendez-vous importé(s) !");
  assert.equal(calendarImportToast(0), "0 rendez-vous importé(s) !");
});

test("iCalendar export: the exact bytes, title as it is, a cleared time as a date-only start", () => {
  const events = [
    { id: "ev_1", title: "Dentiste; Dr Léa, 2e étage", date: "2026-12-13", time: "10:00", color: "#2563eb" },
    { id: "ev_2", title: "Toute la journée", date: "2027-01-01", time: "", color: "#dc2626" },
  ];
  assert.equal(
    calendarExportText(events),
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
      "BEGIN:VEVENT\r\nDTSTART:20261213T100000\r\nSUMMARY:Dentiste; Dr Léa, 2e étage\r\nEND:VEVENT\r\n" +
      "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270101\r\nSUMMARY:Toute la journée\r\nEND:VEVENT\r\n" +
      "END:VCALENDAR",
  );
  assert.equal(calendarExportText([]), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR");
  // What is exported reads back to the same events.
  assert.deepEqual(readCalendarEvents(calendarExportText(events)).map((event) => [event.title, event.date]),
    [["Dentiste; Dr Léa, 2e étage", "2026-12-13"], ["Toute la journée", "2027-01-01"]]);
});

test("month grid: 42 local days from the Monday on or before the first", () => {
  const cases = [
    // [year, month, first cell, last cell, cells of the month]
    [2026, 5, "2026-06-01", "2026-07-12", 30], // June 2026 begins on a Monday
    [2026, 1, "2026-01-26", "2026-03-08", 28], // February 2026 begins on a Sunday; common year
    [2028, 1, "2028-01-31", "2028-03-12", 29], // February 2028: leap year, begins on a Tuesday
    [2026, 11, "2026-11-30", "2027-01-10", 31], // December 2026 runs into the next year
  ];
  for (const [year, month, first, last, inMonth] of cases) {
    const cells = monthCells(year, month);
    assert.equal(cells.length, 42, `${year}-${month}`);
    assert.equal(cells[0].key, first, `${year}-${month}`);
    assert.equal(cells[41].key, last, `${year}-${month}`);
    assert.equal(cells.filter((cell) => cell.inMonth).length, inMonth, `${year}-${month}`);
    assert.equal(new Set(cells.map((cell) => cell.key)).size, 42, `${year}-${month}`);
  }
  const february = monthCells(2026, 1);
  assert.deepEqual(february.slice(0, 7).map((cell) => [cell.day, cell.inMonth]),
    [[26, false], [27, false], [28, false], [29, false], [30, false], [31, false], [1, true]]);
});

test("month title, the moves of ◀ and ▶, and today's local date east of UTC", () => {
  assert.equal(monthTitle(2026, 11), "Décembre 2026");
  assert.equal(monthTitle(2027, 7), "Août 2027");
  assert.deepEqual(shiftMonth({ year: 2027, month: 0 }, -1), { year: 2026, month: 11 });
  assert.deepEqual(shiftMonth({ year: 2026, month: 11 }, 1), { year: 2027, month: 0 });
  assert.deepEqual(shiftMonth({ year: 2026, month: 5 }, 1), { year: 2026, month: 6 });
  // 15:00 UTC on 13 December is already 14 December at UTC+14.
  const moment = new Date("2026-12-13T15:00:00Z");
  assert.equal(localDayKey(moment), "2026-12-14");
  assert.notEqual(localDayKey(moment), moment.toISOString().slice(0, 10));
});

test("a day’s events in list order, other days and holes left out", () => {
  const events = [1, 2, 3, 4, 5].map((n) => ({ id: `ev_${n}`, title: `T${n}`, date: "2026-12-13", time: `0${n}:00` }));
  events.splice(2, 0, { id: "ev_x", title: "autre jour", date: "2026-12-12", time: "08:00" }, null);
  const day = eventsOfDay(events, "2026-12-13");
  assert.deepEqual(day.map((event) => event.title), ["T1", "T2", "T3", "T4", "T5"]);
});
