import { test } from "node:test";
import assert from "node:assert/strict";
import { PRODUCT_URL, contentNote, qrContent } from "./qr-logic.js";

test("the contents of the three modes", () => {
  const cases = [
    ["text", { text: "  bonjour  " }, "bonjour"],
    ["text", { text: "   " }, PRODUCT_URL],
    ["wifi", { ssid: 'Box;"Invités":1,2\\', password: "p;w", security: "WEP" }, 'WIFI:T:WEP;S:Box\\;\\"Invités\\"\\:1\\,2\\\\;P:p\\;w;;'],
    ["wifi", { ssid: "Maison", password: "", security: "" }, "WIFI:T:WPA;S:Maison;P:;;"],
    ["vcard", { name: " Jeanne Dupont ", phone: "06 12 34 56 78", email: "jeanne@example.org " },
      "BEGIN:VCARD\nVERSION:3.0\nFN:Jeanne Dupont\nTEL:06 12 34 56 78\nEMAIL:jeanne@example.org\nEND:VCARD"],
  ];
  for (const [mode, fields, expected] of cases) assert.equal(qrContent(mode, fields), expected, mode);
  assert.equal(PRODUCT_URL, "https://www.velmarix.example/");
});

test("the note shows at most 140 characters", () => {
  assert.equal(contentNote("a".repeat(140)), "a".repeat(140));
  assert.equal(contentNote("a".repeat(141)), `${"a".repeat(140)}…`);
});
