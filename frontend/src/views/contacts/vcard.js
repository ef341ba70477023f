// vCard files of the address book: the contacts a file holds (versions 2.1, 3.0 and 4.0 as phones
// and mail services write them) and the vCard 3.0 export. Pure.

/** A line break followed by a space or a tab continues the line before it. */
function unfoldVcard(text) {
  return String(text ?? "").replace(/\r?\n[ \t]/g, "");
}

/**
 * Quoted-printable to text: "=" and two hexadecimal digits give one byte, every other character
 * gives its code modulo 256; the bytes are read as UTF-8, invalid sequences becoming U+FFFD.
 * @param {string} value
 */
function decodeQuotedPrintable(value) {
  const bytes = [];
  for (let i = 0; i < value.length; i += 1) {
    const hex = value.slice(i + 1, i + 3);
    if (value[i] === "=" && /^[0-9A-Fa-f]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 2;
    } else {
      bytes.push(value.charCodeAt(i) % 256);
    }
  }
  return new TextDecoder("utf-8").decode(new Uint8Array(bytes));
}

/**
 * The value of the first line of a card that begins with the property's name in any letter case,
 * followed by its parameters and ":"; empty when there is none.
 * @param {string[]} lines
 * @param {string} name
 */
function propertyOf(lines, name) {
  const pattern = new RegExp(`^${name}[^:]*:(.*)$`, "i");
  for (const line of lines) {
    const match = pattern.exec(line);
    if (!match) continue;
    const value = match[1].trim();
    return /quoted-printable/i.test(line) ? decodeQuotedPrintable(value) : value;
  }
  return "";
}

/**
 * The contacts of a vCard text, in file order. A card without a name, an e-mail address or a
 * telephone number is left out.
 * @param {string} text
 * @returns {{name: string, email: string, phone: string, company: string, notes: string}[]}
 */
function readVcardContacts(text) {
  const contacts = [];
  for (const card of unfoldVcard(text).split("BEGIN:VCARD").slice(1)) {
    const lines = card.split(/\r?\n/);
    const fullName = propertyOf(lines, "FN");
    const email = propertyOf(lines, "EMAIL");
    const phone = propertyOf(lines, "TEL");
    if (!fullName && !email && !phone) continue;
    contacts.push({
      name: fullName || email || "Contact",
      email,
      phone,
      company: propertyOf(lines, "ORG").replaceAll(";", " ").trim(),
      notes: propertyOf(lines, "NOTE"),
    });
  }
  return contacts;
}

/**
 * The vCard 3.0 export: one card per contact, values as they are (empty ones included), the notes
 * left out; CR LF between lines, none after the last.
 * @param {Array<Record<string, unknown>>} contacts
 */
function vcardExportText(contacts) {
  const lines = [];
  for (const contact of contacts) {
    lines.push(
      "BEGIN:VCARD",
      "VERSION:3.0",
      `FN:${String(contact.name ?? "")}`,
      `EMAIL:${String(contact.email ?? "")}`,
      `TEL:${String(contact.phone ?? "")}`,
      `ORG:${String(contact.company ?? "")}`,
      "END:VCARD",
    );
  }
  return lines.join("\r\n");
}

export { decodeQuotedPrintable, readVcardContacts, unfoldVcard, vcardExportText };
