// The spreadsheet's pure rules: cell references, the grid's size and markup, CSV import and
// export, the statistics line. No DOM and no state: the view and the tests call them directly.

const GRID_COLUMNS = 16;
const BASE_ROWS = 40;
const MAX_GROWN_ROWS = 250;
const CSV_MAX_LINES = 250;

/** Column index (0 = "A") to its bijective base-26 letters: 25 → "Z", 26 → "AA", 701 → "ZZ". */
function columnLetters(index) {
  let n = Math.floor(index) + 1;
  let letters = "";
  while (n > 0) {
    const rest = (n - 1) % 26;
    letters = String.fromCharCode(65 + rest) + letters;
    n = Math.floor((n - 1) / 26);
  }
  return letters;
}

/** "B12" → {col: 1, row: 12}; null when the text is not letters followed by a row number. */
function parseRef(ref) {
  const match = /^([A-Z]+)([1-9][0-9]*)$/.exec(String(ref));
  if (!match) return null;
  let col = 0;
  for (const letter of match[1]) col = col * 26 + (letter.charCodeAt(0) - 64);
  return { col: col - 1, row: Number(match[2]) };
}

/** The highest row number among the cell keys, 0 for none. */
function highestRow(cells) {
  let highest = 0;
  for (const key of Object.keys(cells ?? {})) {
    const ref = parseRef(key);
    if (ref && ref.row > highest) highest = ref.row;
  }
  return highest;
}

/** Rows shown: 40, raised to the highest row + 5, never raised above 250. */
function gridRowCount(cells) {
  return Math.max(BASE_ROWS, Math.min(MAX_GROWN_ROWS, highestRow(cells) + 5));
}

const HTML_ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
const escapeText = (value) => String(value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);

/**
 * Rows `from` to `to` (counted from 1) of the grid as HTML, each with its number and its 16 cells.
 * Every text is escaped.
 * @param {{cells: Record<string,string>, values: Record<string,string>, numbers: Record<string,number>, selected: string}} state
 */
function gridRowsHtml({ cells, values, numbers, selected }, from, to) {
  const parts = [];
  for (let row = from; row <= to; row++) {
    parts.push(`<tr><th class="vs-rownum">${row}</th>`);
    for (let col = 0; col < GRID_COLUMNS; col++) {
      const ref = `${columnLetters(col)}${row}`;
      const raw = Object.hasOwn(cells, ref) ? cells[ref] : "";
      const shown = Object.hasOwn(values, ref) ? String(values[ref]) : raw;
      const classes = ["vs-cell"];
      if (ref === selected) classes.push("vs-selected");
      if (row === 1) classes.push("vs-head");
      if (Object.hasOwn(numbers, ref)) classes.push("vs-num");
      if (shown.startsWith("#")) classes.push("vs-error");
      parts.push(`<td class="${classes.join(" ")}" data-ref="${ref}" title="${escapeText(raw)}">${escapeText(shown)}</td>`);
    }
    parts.push("</tr>");
  }
  return parts.join("");
}

/**
 * The grid's table with its header row of column letters and the rows 1 to `to` in its body; the
 * other rows can be appended to that body with gridRowsHtml.
 * @param {{cells: Record<string,string>, values: Record<string,string>, numbers: Record<string,number>, selected: string}} state
 */
function gridTableHtml(state, to) {
  const parts = ['<table class="vs-grid"><thead><tr><th class="vs-corner"></th>'];
  for (let col = 0; col < GRID_COLUMNS; col++) parts.push(`<th>${columnLetters(col)}</th>`);
  parts.push("</tr></thead><tbody>", gridRowsHtml(state, 1, to), "</tbody></table>");
  return parts.join("");
}

/** The whole grid as one HTML string: the table with every row that gridRowCount shows. */
function gridHtml(state) {
  return gridTableHtml(state, gridRowCount(state.cells));
}

/** The file name without its last extension: "ventes.2025.csv" → "ventes.2025". */
function titleFromFileName(name) {
  const base = String(name).split(/[\\/]/).pop() ?? "";
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(0, dot) : base;
}

/**
 * CSV text to a cells map. Lines split at LF or CR LF, blank lines dropped; a .tsv file is split at
 * tabs, any other at ";" when the first line holds one, else ","; quotes never protect a separator,
 * one quote is stripped at each end of a trimmed field; at most 250 lines of 16 fields.
 */
function importCsv(fileName, text) {
  const lines = String(text).split(/\r?\n/).filter((line) => line.trim() !== "");
  const separator = /\.tsv$/i.test(String(fileName)) ? "\t" : lines.length > 0 && lines[0].includes(";") ? ";" : ",";
  /** @type {Record<string,string>} */
  const cells = {};
  lines.slice(0, CSV_MAX_LINES).forEach((line, index) => {
    line.split(separator).slice(0, GRID_COLUMNS).forEach((field, col) => {
      const value = field.trim().replace(/^"/, "").replace(/"$/, "");
      if (value !== "") cells[`${columnLetters(col)}${index + 1}`] = value;
    });
  });
  return { title: titleFromFileName(fileName), cells };
}

/**
 * The CSV export of the display values: rows 1 to max(40, the highest row used), 16 quoted fields
 * joined by ";", all-empty rows skipped, rows joined by CR LF with none after the last.
 */
function exportCsv(cells, values) {
  const lastRow = Math.max(BASE_ROWS, highestRow(cells));
  const emptyRow = Array(GRID_COLUMNS).fill('""').join(";");
  const rows = [];
  for (let row = 1; row <= lastRow; row++) {
    const fields = [];
    for (let col = 0; col < GRID_COLUMNS; col++) {
      const ref = `${columnLetters(col)}${row}`;
      const value = Object.hasOwn(values, ref) ? String(values[ref]) : "";
      fields.push(`"${value.replace(/"/g, '""')}"`);
    }
    const line = fields.join(";");
    if (line !== emptyRow) rows.push(line);
  }
  return rows.join("\r\n");
}

const FRENCH_NUMBER = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 2 });

/** "Nombres : 3  •  Somme : 1 234,5  •  Moyenne : 411,5", or "" without numbers. */
function statsLine(numbers) {
  const list = Object.values(numbers ?? {}).filter((n) => typeof n === "number" && Number.isFinite(n));
  if (list.length === 0) return "";
  const sum = list.reduce((a, b) => a + b, 0);
  return `Nombres : ${list.length}  •  Somme : ${FRENCH_NUMBER.format(sum)}  •  Moyenne : ${FRENCH_NUMBER.format(sum / list.length)}`;
}

export {
  GRID_COLUMNS,
  columnLetters,
  exportCsv,
  gridHtml,
  gridRowCount,
  gridRowsHtml,
  gridTableHtml,
  highestRow,
  importCsv,
  parseRef,
  statsLine,
  titleFromFileName,
};
