import { test } from "node:test";
import assert from "node:assert/strict";
import { readCsvContacts } from "./csv.js";
import { importToast, importedContactId, matchesSearch, mergeContacts } from "./merge.js";

const contact = (fields) => ({ name: "", email: "", phone: "", company: "", notes: "", ...fields });

function counter() {
  let n = 0;
  return () => `ct_id${(n += 1)}`;
}

test("merge: duplicates by address (any case) or, without address, by name (any case) and the same phone", () => {
  const list = [
    { id: "ct_a", name: "Jean Dupont", email: "Jean@Exemple.fr", phone: "", company: "", notes: "" },
    { id: "ct_b", name: "Marie Curie", email: "", phone: "0600000000", company: "", notes: "" },
  ];
  const imported = [
    contact({ name: "J. Dupont", email: "jean@exemple.FR" }),   // same address
    contact({ name: "MARIE CURIE", phone: "0600000000" }),       // same name and phone
    contact({ name: "marie curie", phone: "06 00 00 00 00" }),   // another phone: added
    contact({ name: "Nouveau", email: "nouveau@exemple.fr" }),   // added
    contact({ name: "Copie", email: "NOUVEAU@exemple.fr" }),     // same as a row of this import
    contact({}),                                                 // nothing: neither added nor counted
  ];
  const { contacts, added, skipped } = mergeContacts(list, imported, counter());
  assert.equal(added, 2);
  assert.equal(skipped, 3);
  // Imported contacts stand at the top, in the reverse of their order in the file.
  assert.deepEqual(contacts.map((c) => c.id), ["ct_id2", "ct_id1", "ct_a", "ct_b"]);
  assert.deepEqual(contacts[0], { id: "ct_id2", name: "Nouveau", email: "nouveau@exemple.fr", phone: "", company: "", notes: "" });
  assert.equal(contacts[1].phone, "06 00 00 00 00");
  assert.equal(list.length, 2, "the list given is left as it was");
});

test("merge: a CSV imported twice adds nothing the second time when every row has an address", () => {
  const text = "Nom;E-mail;Téléphone\nA;a@exemple.fr;1\nB;b@exemple.fr;\nA bis;A@EXEMPLE.FR;2";
  const first = mergeContacts([], readCsvContacts(text), counter());
  assert.deepEqual([first.added, first.skipped], [2, 1]);
  const second = mergeContacts(first.contacts, readCsvContacts(text), counter());
  assert.deepEqual([second.added, second.skipped], [0, 3]);
  assert.equal(second.contacts.length, 2);
});

test("import toast: the count added, the duplicates only when there are some", () => {
  assert.equal(importToast(3, 0), "✅ 3 contact(s) importé(s) !");
  assert.equal(importToast(0, 2), "✅ 0 contact(s) importé(s) (2 doublon(s) ignoré(s)) !");
});

test("imported ids: ct_, the milliseconds, _ and exactly four base-36 characters", () => {
  const draws = [0, 0.999999, 0.5, 0.0278];
  let i = 0;
  assert.equal(importedContactId(1765700000000, () => draws[i++]), "ct_1765700000000_0zi1");
  for (let n = 0; n < 200; n += 1) assert.match(importedContactId(1, Math.random), /^ct_1_[0-9a-z]{4}$/);
});

test("search: name, address, phone and company joined, without regard to letter case", () => {
  const c = { name: "Zoé Martin", email: "zoe@exemple.fr", phone: "0611", company: "Atelier", notes: "secret" };
  const cases = [["", true], ["ZOÉ", true], ["martin zoe", true], ["0611 atelier", true], ["secret", false], ["zz", false]];
  for (const [search, expected] of cases) assert.equal(matchesSearch(c, search), expected, search);
});
