// Prints the calendar and address-book exports of the front end for a JSON fixture read from
// standard input: {"events": [...], "contacts": [...]} → {"ics", "vcf", "csv"}.
import { readFileSync } from "node:fs";
import { calendarExportText } from "../../frontend/src/views/calendar/ical.js";
import { csvExportText } from "../../frontend/src/views/contacts/csv.js";
import { vcardExportText } from "../../frontend/src/views/contacts/vcard.js";

const { events, contacts } = JSON.parse(readFileSync(0, "utf8"));
process.stdout.write(JSON.stringify({
  ics: calendarExportText(events),
  vcf: vcardExportText(contacts),
  csv: csvExportText(contacts),
}));
