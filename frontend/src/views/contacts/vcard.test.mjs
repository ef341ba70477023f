import { test } from "node:test";
import assert from "node:assert/strict";
import { decodeQuotedPrintable, readVcardContacts, vcardExportText } from "./vcard.js";

const contact = (fields) => ({ name: "", email: "", phone: "", company: "", notes: "", ...fields });

test("vCard 3.0: folded lines joined (space and tab), properties in any letter case with parameters", () => {
  const text = [
    "BEGIN:VCARD", "VERSION:3.0", "N:Dupont;Jean;;;",
    "FN:Jean-Baptiste Du", " pont", "email;type=INTERNET;type=HOME:jean@exemple.fr",
    "EMAIL;type=WORK:second@exemple.fr", "Tel;TYPE=CELL:+33 6 12 34 56 78", "TEL:01 02 03 04 05",
    "ORG:Mairie de Lyon;Service", "\t des sports;", "NOTE:Anniversaire le 3 mai", "END:VCARD",
  ].join("\r\n");
  assert.deepEqual(readVcardContacts(text), [contact({
    name: "Jean-Baptiste Dupont",
    email: "jean@exemple.fr",
    phone: "+33 6 12 34 56 78",
    company: "Mairie de Lyon Service des sports",
    notes: "Anniversaire le 3 mai",
  })]);
});

test("vCard 2.1: quoted-printable in UTF-8 decoded; Latin-1 bytes become U+FFFD", () => {
  const text = [
    "BEGIN:VCARD", "VERSION:2.1",
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:H=C3=A9l=C3=A8ne M=C3=BCller",
    "ORG;encoding=quoted-printable:Caf=C3=A9;Cr=C3=A8me", "END:VCARD",
    "BEGIN:VCARD", "VERSION:2.1",
    "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Ren=E9", "TEL;CELL:0600000000", "END:VCARD",
  ].join("\n");
  assert.deepEqual(readVcardContacts(text), [
    contact({ name: "Hélène Müller", company: "Café Crème" }),
    contact({ name: "Ren\uFFFD", phone: "0600000000" }),
  ]);
  assert.equal(decodeQuotedPrintable("=C3=A9"), "é");
  assert.equal(decodeQuotedPrintable("a=3Db=ZZ="), "a=b=ZZ=");
});

test("vCard: the name falls back to the e-mail address, then to Contact; a card with nothing usable is skipped", () => {
  const text = [
    "BEGIN:VCARD", "VERSION:3.0", "TEL;TYPE=HOME:+41 22 000 00 00", "END:VCARD",
    "BEGIN:VCARD", "VERSION:3.0", "EMAIL:seule@exemple.fr", "END:VCARD",
    "BEGIN:VCARD", "VERSION:3.0", "N:Rien;Personne", "ORG:Sans moyen de contact", "NOTE:rien", "END:VCARD",
    "BEGIN:VCARD", "VERSION:3.0", "FN:   ", "END:VCARD",
  ].join("\r\n");
  assert.deepEqual(readVcardContacts(text), [
    contact({ name: "Contact", phone: "+41 22 000 00 00" }),
    contact({ name: "seule@exemple.fr", email: "seule@exemple.fr" }),
  ]);
  assert.deepEqual(readVcardContacts("BEGIN:VCALENDAR\r\nEND:VCALENDAR"), []);
});

test("vCard export: version 3.0, values as they are, notes left out, exact bytes", () => {
  const contacts = [
    { id: "ct_2", name: "Zoé Martin", email: "zoe@exemple.fr", phone: "", company: "Atelier", notes: "non exportées" },
    { id: "ct_1", name: "Paul", email: "", phone: "06 00 00 00 00", company: "", notes: "" },
  ];
  assert.equal(
    vcardExportText(contacts),
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoé Martin\r\nEMAIL:zoe@exemple.fr\r\nTEL:\r\nORG:Atelier\r\nEND:VCARD\r\n" +
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Paul\r\nEMAIL:\r\nTEL:06 00 00 00 00\r\nORG:\r\nEND:VCARD",
  );
  assert.equal(vcardExportText([]), "");
  assert.deepEqual(readVcardContacts(vcardExportText(contacts)).map((c) => [c.name, c.email, c.phone, c.company]),
    [["Zoé Martin", "zoe@exemple.fr", "", "Atelier"], ["Paul", "", "06 00 00 00 00", ""]]);
});
