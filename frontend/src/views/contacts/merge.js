// Adding imported contacts to the address book without duplicates, and the toast that reports it.
// Pure: the caller makes the ids.

/**
 * @typedef {{name: string, email: string, phone: string, company: string, notes: string}} ContactFields
 */

const lower = (value) => String(value ?? "").toLowerCase();

/**
 * True when the list already holds the contact: the same e-mail address without regard to letter
 * case; or, for a contact without an e-mail address, the same name without regard to letter case
 * and exactly the same telephone number.
 * @param {Array<Record<string, unknown>>} list
 * @param {ContactFields} contact
 */
function isDuplicate(list, contact) {
  if (contact.email) {
    const email = lower(contact.email);
    return list.some((other) => other?.email && lower(other.email) === email);
  }
  if (!contact.name) return false;
  const name = lower(contact.name);
  return list.some((other) => other && lower(other.name) === name && String(other.phone ?? "") === contact.phone);
}

/**
 * Puts the imported contacts, in the order they were read, at the front of a copy of the list;
 * each is compared with the list as it stands, those of the same import included.
 * @param {Array<Record<string, unknown>>} list
 * @param {ContactFields[]} imported
 * @param {() => string} makeId
 * @returns {{contacts: Array<Record<string, unknown>>, added: number, skipped: number}}
 */
function mergeContacts(list, imported, makeId) {
  const contacts = [...list];
  let added = 0;
  let skipped = 0;
  for (const contact of imported) {
    if (!contact.name && !contact.email && !contact.phone) continue;
    if (isDuplicate(contacts, contact)) {
      skipped += 1;
      continue;
    }
    const { name, email, phone, company, notes } = contact;
    contacts.unshift({ id: makeId(), name, email, phone, company, notes });
    added += 1;
  }
  return { contacts, added, skipped };
}

/** "✅ 3 contact(s) importé(s) (1 doublon(s) ignoré(s)) !" */
function importToast(added, skipped) {
  const duplicates = skipped > 0 ? ` (${skipped} doublon(s) ignoré(s))` : "";
  return `✅ ${added} contact(s) importé(s)${duplicates} !`;
}

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

/**
 * The id of an imported contact: "ct_", the milliseconds, "_" and 4 random base-36 characters.
 * @param {number} now
 * @param {() => number} random a number in [0, 1)
 */
function importedContactId(now, random) {
  let suffix = "";
  for (let i = 0; i < 4; i += 1) suffix += BASE36[Math.floor(random() * 36) % 36];
  return `ct_${now}_${suffix}`;
}

/**
 * Whether a contact matches the search text: its name, e-mail, phone and company joined by single
 * spaces contain the text, both lower-cased.
 * @param {Record<string, unknown>} contact
 * @param {string} search
 */
function matchesSearch(contact, search) {
  const haystack = [contact.name, contact.email, contact.phone, contact.company].map((v) => String(v ?? "")).join(" ");
  return haystack.toLowerCase().includes(String(search).toLowerCase());
}

export { importToast, importedContactId, isDuplicate, matchesSearch, mergeContacts };
