import { test } from "node:test";
import assert from "node:assert/strict";
import { csvExportText, detectDelimiter, readCsvContacts, readCsvRows } from "./csv.js";

const contact = (fields) => ({ name: "", email: "", phone: "", company: "", notes: "", ...fields });

test("delimiter: the one that splits the first line into more pieces", () => {
  const cases = [
    ["Nom;E-mail;Téléphone\r\nA, B;a@b.fr;1", ";"],
    ["First Name,Last Name\nJean;Paul,Dupont", ","],
    ["Nom\nx;y;z", ","],
    ["", ","],
  ];
  for (const [text, expected] of cases) assert.equal(detectDelimiter(text), expected, JSON.stringify(text));
});

test("CSV reader: quotes anywhere, doubled quotes, line breaks in quotes, CR LF once, trimmed, empty rows dropped", () => {
  const text = 'a; "b;c" ;d\r\n\r\n ; ;\r\nx"y""z"w;"line 1\r\nline 2";"say ""hi"""\nlast;;';
  assert.deepEqual(readCsvRows(text, ";"), [
    ["a", "b;c", "d"],
    ['xy"zw', "line 1\r\nline 2", 'say "hi"'],
    ["last", "", ""],
  ]);
  assert.deepEqual(readCsvRows("only\rcarriage\r", ","), [["only"], ["carriage"]]);
  assert.deepEqual(readCsvRows('"open quote never closed;\nstill inside', ";"), [["open quote never closed;\nstill inside"]]);
});

test("CSV import: the headers of the services' exports", () => {
  const cases = [
    ["Google (current)",
      "First Name,Middle Name,Last Name,Nickname,File As,Organization Name,Notes,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\r\n" +
      "Jean,,Dupont,,,Mairie,Voisin,* Home,jean@exemple.fr ::: jd@travail.fr,Mobile,06 11 22 33 44",
      contact({ name: "Jean Dupont", email: "jean@exemple.fr", phone: "06 11 22 33 44", company: "Mairie", notes: "Voisin" })],
    ["Google (older)",
      "Name,Given Name,Family Name,Notes,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Organization 1 - Type,Organization 1 - Name\n" +
      "Léa Martin,Léa,Martin,,* Other,lea@exemple.fr,Mobile,+33 7 00 00 00 00,,Atelier Léa",
      contact({ name: "Léa Martin", email: "lea@exemple.fr", phone: "+33 7 00 00 00 00", company: "Atelier Léa" })],
    ["Microsoft / Hotmail (English)",
      "First Name,Middle Name,Last Name,E-mail Address,E-mail 2 Address,Home Phone,Business Phone,Mobile Phone,Company,Notes\n" +
      "Paul,,Durand,paul@exemple.fr,,04 00 00 00 00,,06 00 00 00 00,Durand SARL,",
      contact({ name: "Paul Durand", email: "paul@exemple.fr", phone: "04 00 00 00 00", company: "Durand SARL" })],
    ["Hotmail (French)",
      "Prénom,Deuxième prénom,Nom,Adresse de messagerie,Téléphone mobile,Société\n" +
      "Chloé,,Petit,chloe@exemple.fr,07 00 00 00 00,",
      contact({ name: "Chloé Petit", email: "chloe@exemple.fr", phone: "07 00 00 00 00" })],
    ["Yahoo: no name column, the address stands for the name",
      "First,Middle,Last,Nickname,Email,Category,Home,Mobile,Company\n" +
      "Marc,,Leroy,,marc@exemple.fr,,,0600000000,Leroy & fils",
      contact({ name: "marc@exemple.fr", email: "marc@exemple.fr", company: "Leroy & fils" })],
    ["Thunderbird",
      "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work Phone,Home Phone,Mobile Number,Notes\n" +
      "Anne,Roux,Anne Roux (club),,anne@exemple.fr,,01 11 11 11 11,01 22 22 22 22,,Trésorière",
      contact({ name: "Anne Roux (club)", email: "anne@exemple.fr", phone: "01 22 22 22 22", notes: "Trésorière" })],
    ["French ';' file: the last name is not taken from the first-name column",
      "Prénom;Nom;Courriel;Téléphone;Entreprise;Remarques\n" +
      "Élodie;Bernard;elodie@exemple.fr;0102030405;La Poste;\"ligne 1\nligne 2\"",
      contact({ name: "Élodie Bernard", email: "elodie@exemple.fr", phone: "0102030405", company: "La Poste", notes: "ligne 1\nligne 2" })],
  ];
  for (const [name, text, expected] of cases) assert.deepEqual(readCsvContacts(text), [expected], name);
});

test("CSV import: display name from the address, then the phone; rows without any skipped; short rows", () => {
  const text = "Nom;E-mail;Téléphone;Société\n;x@exemple.fr\n;;0600000000\n;;;Société seule\nSeul";
  assert.deepEqual(readCsvContacts(text), [
    contact({ name: "x@exemple.fr", email: "x@exemple.fr" }),
    contact({ name: "0600000000", phone: "0600000000" }),
    contact({ name: "Seul" }),
  ]);
});

test("CSV import: a header alone, an empty file or blank rows give nothing to import", () => {
  for (const text of ["Nom;E-mail;Téléphone", "", "Nom;E-mail\r\n;\r\n  ;  \r\n"]) {
    assert.equal(readCsvContacts(text), null, JSON.stringify(text));
  }
});

test("CSV export: exact bytes, every value quoted as it is, and read back to the same five values", () => {
  const contacts = [
    { id: "ct_2", name: 'Jean "Jeannot" Dupont', email: "jean@exemple.fr", phone: "=1+2", company: "A;B", notes: "rue des Lilas\r\n69000 Lyon" },
    { id: "ct_1", name: "Zoé", email: "", phone: "", company: "", notes: "" },
  ];
  const text = csvExportText(contacts);
  assert.equal(text,
    "Nom;E-mail;Téléphone;Société;Notes\r\n" +
    '"Jean ""Jeannot"" Dupont";"jean@exemple.fr";"=1+2";"A;B";"rue des Lilas\r\n69000 Lyon"\r\n' +
    '"Zoé";"";"";"";""');
  assert.equal(csvExportText([]), "Nom;E-mail;Téléphone;Société;Notes");
  const back = readCsvContacts(text);
  assert.deepEqual(back, contacts.map(({ name, email, phone, company, notes }) => ({ name, email, phone, company, notes })));
});
