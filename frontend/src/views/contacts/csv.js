// CSV contact lists: reading the files that phones and mail services export (their header names
// in English and French), and the export of the address book. Pure.

/**
 * ";" when the first line has more pieces split at ";" than at ",", else ",".
 * @param {string} text
 */
function detectDelimiter(text) {
  const firstLine = String(text ?? "").split(/\r?\n/, 1)[0];
  return firstLine.split(";").length > firstLine.split(",").length ? ";" : ",";
}

/**
 * The rows of a CSV text. A double quote opens a quoted part anywhere in a field; inside, two
 * double quotes give one and line breaks are kept. Fields are trimmed; rows whose fields are all
 * empty are dropped.
 * @param {string} text
 * @param {string} delimiter
 * @returns {string[][]}
 */
function readCsvRows(text, delimiter) {
  const source = String(text ?? "");
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  const endField = () => {
    row.push(field.trim());
    field = "";
  };
  const endRow = () => {
    endField();
    if (row.some((cell) => cell !== "")) rows.push(row);
    row = [];
  };
  for (let i = 0; i < source.length; i += 1) {
    const char = source[i];
    if (quoted) {
      if (char === '"' && source[i + 1] === '"') {
        field += '"';
        i += 1;
      } else if (char === '"') {
        quoted = false;
      } else {
        field += char;
      }
    } else if (char === '"') {
      quoted = true;
    } else if (char === delimiter) {
      endField();
    } else if (char === "\r" || char === "\n") {
      if (char === "\r" && source[i + 1] === "\n") i += 1;
      endRow();
    } else {
      field += char;
    }
  }
  endRow();
  return rows;
}

/** The header names each kind of column may have, lower-cased. */
const HEADER_CANDIDATES = Object.freeze({
  fullName: ["name", "nom complet", "display name", "nom affiché", "file as"],
  firstName: ["first name", "prénom", "prenom", "given name"],
  lastName: ["last name", "nom de famille", "family name", "nom"],
  email: [
    "e-mail 1 - value", "e-mail address", "email 1", "adresse de messagerie", "adresse e-mail", "e-mail", "email",
    "courriel",
  ],
  phone: [
    "phone 1 - value", "mobile phone", "tél. mobile", "téléphone mobile", "telephone", "téléphone", "phone",
    "home phone", "business phone",
  ],
  company: ["organization name", "organization 1 - name", "company", "société", "societe", "entreprise"],
  notes: ["notes", "remarques"],
});

/**
 * The column of each kind in a header row, or -1. A cell equal to a candidate is looked for
 * across the whole header first, and only then a cell containing one: with "Prénom;Nom" the
 * last-name candidate "nom" is inside "prénom", and the first-name column would be taken as the
 * last name.
 * @param {string[]} header
 * @returns {Record<keyof typeof HEADER_CANDIDATES, number>}
 */
function headerColumns(header) {
  const cells = header.map((cell) => cell.trim().toLowerCase());
  const columns = /** @type {Record<keyof typeof HEADER_CANDIDATES, number>} */ ({});
  for (const [kind, candidates] of Object.entries(HEADER_CANDIDATES)) {
    let column = cells.findIndex((cell) => candidates.includes(cell));
    if (column < 0) column = cells.findIndex((cell) => candidates.some((candidate) => cell.includes(candidate)));
    columns[/** @type {keyof typeof HEADER_CANDIDATES} */ (kind)] = column;
  }
  return columns;
}

/** The first of several values that a cell holds, separated by ":::". */
function firstValue(cell) {
  return cell.split(":::")[0].trim();
}

/**
 * The contacts of CSV rows (the header first), or null when there are fewer than two rows.
 * @param {string[][]} rows
 * @returns {{name: string, email: string, phone: string, company: string, notes: string}[]|null}
 */
function contactsFromRows(rows) {
  if (rows.length < 2) return null;
  const columns = headerColumns(rows[0]);
  const contacts = [];
  for (const row of rows.slice(1)) {
    const cell = (column) => (column >= 0 ? (row[column] ?? "") : "");
    const first = cell(columns.firstName);
    const last = columns.lastName === columns.firstName ? "" : cell(columns.lastName);
    const joined = `${first} ${last}`.trim();
    const fullIsOwn = columns.fullName !== columns.lastName && columns.fullName !== columns.firstName;
    const full = fullIsOwn ? cell(columns.fullName) : "";
    const name = full || joined;
    const email = firstValue(cell(columns.email));
    const phone = firstValue(cell(columns.phone));
    const shown = name || email || phone;
    if (!shown) continue;
    contacts.push({ name: shown, email, phone, company: cell(columns.company), notes: cell(columns.notes) });
  }
  return contacts;
}

/**
 * The contacts of a CSV text, or null when it has fewer than two rows (header included).
 * @param {string} text
 */
function readCsvContacts(text) {
  return contactsFromRows(readCsvRows(text, detectDelimiter(text)));
}

const CSV_HEADER = "Nom;E-mail;Téléphone;Société;Notes";

/**
 * The export: every value in double quotes (a double quote written twice) and otherwise as it is,
 * so that the file reads back to the same values; ";" between values, CR LF between lines, none
 * after the last, no byte-order mark.
 * @param {Array<Record<string, unknown>>} contacts
 */
function csvExportText(contacts) {
  const quote = (value) => `"${String(value ?? "").replaceAll('"', '""')}"`;
  const lines = [CSV_HEADER];
  for (const contact of contacts) {
    lines.push([contact.name, contact.email, contact.phone, contact.company, contact.notes].map(quote).join(";"));
  }
  return lines.join("\r\n");
}

export { csvExportText, detectDelimiter, headerColumns, readCsvContacts, readCsvRows };
