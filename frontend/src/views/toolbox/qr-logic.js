// Pure rules of the QR tool: the text each mode encodes and the note under the preview.

const MAKER_HOST = typeof __VONE_MAKER_WEB_HOST__ === "string" ? __VONE_MAKER_WEB_HOST__ : "www.velmarix.example";
const PRODUCT_URL = `https://${MAKER_HOST}/`;
const NOTE_LENGTH = 140;

/** Backslash before every backslash, semicolon, comma, colon and double quote. @param {string} value */
function wifiEscape(value) {
  return String(value ?? "").replace(/[\\;,:"]/g, (c) => `\\${c}`);
}

/** @param {{ssid?: string, password?: string, security?: string}} fields */
function wifiContent({ ssid = "", password = "", security = "" }) {
  return `WIFI:T:${security || "WPA"};S:${wifiEscape(ssid)};P:${wifiEscape(password)};;`;
}

/** @param {{name?: string, phone?: string, email?: string}} fields */
function vcardContent({ name = "", phone = "", email = "" }) {
  return ["BEGIN:VCARD", "VERSION:3.0", `FN:${name.trim()}`, `TEL:${phone.trim()}`, `EMAIL:${email.trim()}`, "END:VCARD"].join("\n");
}

/** @param {string} text */
function textContent(text) {
  return String(text ?? "").trim() || PRODUCT_URL;
}

/** @param {string} mode @param {Record<string, string>} fields */
function qrContent(mode, fields) {
  if (mode === "wifi") return wifiContent(fields);
  if (mode === "vcard") return vcardContent(fields);
  return textContent(fields.text);
}

/** The first 140 characters, and "…" when there are more. @param {string} content */
function contentNote(content) {
  return content.length > NOTE_LENGTH ? `${content.slice(0, NOTE_LENGTH)}…` : content;
}

export { PRODUCT_URL, contentNote, qrContent, vcardContent, wifiContent, wifiEscape };
