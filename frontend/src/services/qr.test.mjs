import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { makeQr, moduleRect, qrSvg } from "./qr.js";

const qrcode = createRequire(import.meta.url)("../../node_modules/qrcode-generator/qrcode.js");

test("texts are encoded as UTF-8 bytes", () => {
  makeQr("x", qrcode);
  assert.deepEqual(qrcode.stringToBytes("é€"), [0xc3, 0xa9, 0xe2, 0x82, 0xac]);
  assert.deepEqual(qrcode.stringToBytes("😀"), [0xf0, 0x9f, 0x98, 0x80]);
  const qr = makeQr("https://www.velmarix.example/", qrcode);
  assert.ok(qr.count >= 21 && (qr.count - 17) % 4 === 0, String(qr.count));
  assert.equal(makeQr("x", undefined), null);
});

test("module geometry: a 6 % margin, floored corners, at least one pixel", () => {
  // 256 px, 25 modules: margin 15, inner 226.
  assert.deepEqual(moduleRect(0, 0, 25, 256), { x: 15, y: 15, width: 9, height: 9 });
  assert.deepEqual(moduleRect(24, 24, 25, 256), { x: 15 + Math.floor((24 * 226) / 25), y: 15 + 216, width: 226 - 216, height: 10 });
  assert.deepEqual(moduleRect(3, 1, 177, 100), { x: 6, y: 7, width: 1, height: 1 });
});

test("the SVG has a quiet zone of two modules and one square per dark module", () => {
  const qr = { count: 2, isDark: (r, c) => r === c };
  assert.equal(qrSvg(qr, 512, "#1c1917", "#ffffff"),
    '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 6 6" shape-rendering="crispEdges">'
    + '<rect width="6" height="6" fill="#ffffff"/><g fill="#1c1917">'
    + '<rect x="2" y="2" width="1" height="1"/><rect x="3" y="3" width="1" height="1"/></g></svg>');
  assert.match(qrSvg(qr, 10, '"><script>', "#fff"), /fill="&#34;&#62;&#60;script&#62;"/);
});
