// The calendar's month: its 42 cells, its French title and the moves of "◀" and "▶". Every day is a
// local calendar date built from the local year, month and day: a day key never goes through UTC
// (toISOString would give the day before or after in zones away from UTC). Pure.

const MONTH_NAMES = Object.freeze([
  "janvier", "février", "mars", "avril", "mai", "juin",
  "juillet", "août", "septembre", "octobre", "novembre", "décembre",
]);

const WEEKDAY_HEADS = Object.freeze(["Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"]);

const CELL_COUNT = 42;
const PILLS_PER_CELL = 3;

const pad = (value) => String(value).padStart(2, "0");

/** The local calendar date of a moment, YYYY-MM-DD. @param {Date} date */
function localDayKey(date) {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/**
 * "Décembre 2026": the French month name with an initial capital, then the year.
 * @param {number} year
 * @param {number} month 0 for January
 */
function monthTitle(year, month) {
  const name = MONTH_NAMES[month] ?? "";
  return `${name.charAt(0).toUpperCase()}${name.slice(1)} ${year}`;
}

/**
 * The month one step before or after, wrapping over the year.
 * @param {{year: number, month: number}} shown
 * @param {number} step -1 or 1
 */
function shiftMonth({ year, month }, step) {
  const index = year * 12 + month + step;
  return { year: Math.floor(index / 12), month: ((index % 12) + 12) % 12 };
}

/**
 * The 42 days of the grid, from the Monday on or before the first day of the month.
 * @param {number} year
 * @param {number} month 0 for January
 * @returns {{key: string, day: number, inMonth: boolean}[]}
 */
function monthCells(year, month) {
  const weekday = (new Date(year, month, 1).getDay() + 6) % 7;
  const cells = [];
  for (let k = 0; k < CELL_COUNT; k += 1) {
    // The Date constructor carries a day beyond the month into the next one, in local time.
    const date = new Date(year, month, k - weekday + 1);
    cells.push({ key: localDayKey(date), day: date.getDate(), inMonth: date.getMonth() === month });
  }
  return cells;
}

/**
 * The events of one day, in list order.
 * @template {{date?: unknown}} E
 * @param {E[]} events
 * @param {string} day
 * @returns {E[]}
 */
function eventsOfDay(events, day) {
  return events.filter((event) => event && event.date === day);
}

/** The text of an event in a pill or a row: its time and its title. */
function eventLabel(event) {
  return `${String(event.time ?? "")} ${String(event.title ?? "")}`;
}

export { PILLS_PER_CELL, WEEKDAY_HEADS, eventLabel, eventsOfDay, localDayKey, monthCells, monthTitle, shiftMonth };
