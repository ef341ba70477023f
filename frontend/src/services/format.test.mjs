import { test } from "node:test";
import assert from "node:assert/strict";
import { base64ToBytes, base64ToText, blobToBase64, bytesToBase64, escapeHtml, sizeLabel } from "./format.js";

test("escapeHtml: the five markup characters, missing values", () => {
  const cases = [
    ["<b>", "&lt;b&gt;"],
    ['"quoted"', "&quot;quoted&quot;"],
    ["l'été", "l&#39;été"],
    ["&amp;", "&amp;amp;"],
    ['<img src=x onerror="alert(1)">', "&lt;img src=x onerror=&quot;alert(1)&quot;&gt;"],
    [null, ""],
    [undefined, ""],
    [0, "0"],
  ];
  for (const [input, expected] of cases) assert.equal(escapeHtml(input), expected, String(input));
});

test("sizeLabel: units o, Ko, Mo, Go with one decimal above bytes", () => {
  const cases = [
    [0, "0 o"],
    [undefined, "0 o"],
    [null, "0 o"],
    [1, "1 o"],
    [1023, "1023 o"],
    [1024, "1.0 Ko"],
    [1536, "1.5 Ko"],
    [1048575, "1024.0 Ko"],
    [1048576, "1.0 Mo"],
    [83886080, "80.0 Mo"],
    [5 * 1024 ** 3, "5.0 Go"],
    // Go is the largest unit: bigger sizes stay in Go.
    [3 * 1024 ** 4, "3072.0 Go"],
  ];
  for (const [bytes, expected] of cases) assert.equal(sizeLabel(bytes), expected, String(bytes));
});

test("Base64: every byte value round-trips, across the 8192-byte slices", () => {
  const bytes = new Uint8Array(8192 * 2 + 7);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 7 + 3) % 256;
  const encoded = bytesToBase64(bytes);
  assert.equal(encoded, Buffer.from(bytes).toString("base64"));
  assert.deepEqual(base64ToBytes(encoded), bytes);
  assert.equal(bytesToBase64(new Uint8Array(0)), "");
  assert.deepEqual(base64ToBytes(""), new Uint8Array(0));
});

test("base64ToText decodes UTF-8; blobToBase64 gives the data URL's payload", async () => {
  const text = "BEGIN:VCALENDAR\nSUMMARY:Réunion — été ☀\n";
  assert.equal(base64ToText(Buffer.from(text, "utf8").toString("base64")), text);
  const blob = new Blob([new Uint8Array([0, 255, 128, 10])]);
  assert.equal(await blobToBase64(blob), "AP+ACg==");
});
