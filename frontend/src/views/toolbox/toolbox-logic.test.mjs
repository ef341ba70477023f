import { test } from "node:test";
import assert from "node:assert/strict";
import { TABS, toolboxSize } from "./toolbox-logic.js";
import { GENERATOR_ALPHABET, auditPasswords, filterEntries, generatePassword, healthColour, healthText } from "./vault-logic.js";
import { matchingAlgorithm, protectedPathFor, restoredPathFor } from "./file-tools-logic.js";
import { MAX_TEXT, pinnedOnly, recordCopy, togglePinned } from "./clipboard-logic.js";

test("twelve tabs in their order", () => {
  assert.deepEqual(TABS.map((tab) => tab.id),
    ["sysmon", "vault", "crypto", "dups", "disk", "shred", "rename", "hash", "clip", "qrcode", "exif", "idphoto"]);
});

test("the toolbox size text goes up to To", () => {
  const cases = [[undefined, "0 o"], [0, "0 o"], [149, "149 o"], [1536, "1.5 Ko"], [5 * 1024 ** 3, "5.0 Go"],
    [2 * 1024 ** 4, "2.0 To"], [3 * 1024 ** 5, "3072.0 To"]];
  for (const [bytes, expected] of cases) assert.equal(toolboxSize(bytes), expected, String(bytes));
});

test("password strength: length 12 and three classes of four", () => {
  const cases = [
    ["Abcdefgh1234", true],   // upper, lower, digits, 12
    ["abcdefghijkl", false],  // one class
    ["Abc1!fghijk", false],   // four classes but 11 characters
    ["abcdefgh12!!", true],
    ["", false],
  ];
  for (const [password, strong] of cases) {
    const audit = auditPasswords([{ id: "a", password }]);
    assert.equal(audit.strongCount, strong ? 1 : 0, password);
    assert.deepEqual(audit.weakIds, strong ? [] : ["a"], password);
  }
});

test("the audit: reused and weak ids, the score and its colour", () => {
  assert.deepEqual(auditPasswords([]), { total: 0, strongCount: 0, weakIds: [], reusedIds: [], score: 100 });
  const three = auditPasswords([1, 2, 3].map((n) => ({ id: `e${n}`, password: "azerty" })));
  assert.deepEqual(three, { total: 3, strongCount: 0, weakIds: ["e1", "e2", "e3"], reusedIds: ["e1", "e2", "e3"], score: 34 });
  assert.equal(healthText(three), "🛡️ Santé : 34 % • 0/3 forts • ⚠️ 3 réutilisé(s)");
  // Strong but shared: only the reuse counts; many weak entries bottom out at 10.
  const shared = auditPasswords([{ id: "a", password: "Strong-Pass-2026" }, { id: "b", password: "Strong-Pass-2026" }]);
  assert.deepEqual([shared.weakIds, shared.reusedIds, shared.score], [[], ["a", "b"], 70]);
  assert.equal(healthText(shared), "🛡️ Santé : 70 % • 2/2 forts • ⚠️ 2 réutilisé(s)");
  assert.equal(auditPasswords([{ id: "x", password: "a" }, { id: "y", password: "b" }]).score, 64);
  assert.equal(auditPasswords([{ id: "x", password: "a" }, { id: "y", password: "a" }]).score, 34);
  // An entry without id is counted but never listed.
  assert.deepEqual(auditPasswords([{ password: "weak" }]).weakIds, []);
  const colours = [[100, "#059669"], [80, "#059669"], [79, "#d97706"], [55, "#d97706"], [54, "#dc2626"], [10, "#dc2626"]];
  for (const [score, colour] of colours) assert.equal(healthColour(score), colour, String(score));
  assert.equal(healthText(auditPasswords([{ id: "s", password: "Abcdefgh1234" }])), "🛡️ Santé : 100 % • 1/1 forts");
});

test("the generator: 16 characters of the 66-character alphabet, value modulo 66", () => {
  assert.equal(GENERATOR_ALPHABET.length, 66);
  for (const banned of "IOl01") assert.ok(!GENERATOR_ALPHABET.includes(banned), banned);
  const fixed = generatePassword((array) => array.map((_, i) => i * 66 + i + 66 * 1000));
  assert.equal(fixed, GENERATOR_ALPHABET.slice(0, 16));
  assert.equal(generatePassword((array) => array.fill(0xffffffff)), GENERATOR_ALPHABET[0xffffffff % 66].repeat(16));
  const real = generatePassword();
  assert.equal(real.length, 16);
  for (const char of real) assert.ok(GENERATOR_ALPHABET.includes(char), char);
});

test("the vault search looks at title, username and category, ignoring case", () => {
  const entries = [{ id: "1", title: "Impôts", username: "jean", category: "Administration" },
    { id: "2", title: "Box", username: "", category: "Wi-Fi" }];
  assert.deepEqual(filterEntries(entries, "WI-fi").map((e) => e.id), ["2"]);
  assert.deepEqual(filterEntries(entries, "JEAN").map((e) => e.id), ["1"]);
  assert.deepEqual(filterEntries(entries, "").map((e) => e.id), ["1", "2"]);
  assert.deepEqual(filterEntries(entries, "zzz"), []);
});

test("protected file paths and the digest check", () => {
  assert.equal(protectedPathFor("/home/a/impots.pdf"), "/home/a/impots.pdf.voneenc");
  assert.equal(restoredPathFor("/home/a/impots.pdf.VONEENC"), "/home/a/impots.pdf");
  assert.equal(restoredPathFor("/home/a/impots.pdf.voneenc"), "/home/a/impots.pdf");
  assert.equal(restoredPathFor("/home/a/notes.voneenc.txt"), "/home/a/notes.voneenc.txt");
  const hashes = { md5: "aa11", sha1: "bb22", sha256: "cc33" };
  const cases = [["  CC33 \n", "sha256"], ["aa11", "md5"], ["", ""], ["   ", ""], ["dd44", null]];
  for (const [code, expected] of cases) assert.equal(matchingAlgorithm(hashes, code), expected, JSON.stringify(code));
});

test("clipboard history: blanks, repeats, the cut, pins and the 50 unpinned", () => {
  let clock = Date.UTC(2026, 11, 14, 18, 0, 0);
  const now = () => new Date((clock += 1000));
  assert.equal(recordCopy([], "", "   \n", now()), null);
  assert.equal(recordCopy([], "", 42, now()), null);
  let state = recordCopy([], "", "bonjour", now());
  assert.deepEqual([state.list[0].id, state.list[0].at], [`c_${clock}`, new Date(clock).toISOString()]);
  assert.equal(recordCopy(state.list, state.lastSeen, "bonjour", now()), null, "unchanged text");
  state = recordCopy(state.list, state.lastSeen, "adresse", now());
  state.list = togglePinned(state.list, state.list[0].id);
  state = recordCopy(state.list, state.lastSeen, "troisième", now());
  assert.deepEqual(state.list.map((e) => [e.text, e.pinned]), [["adresse", true], ["troisième", false], ["bonjour", false]]);
  // A pinned text copied again keeps its pin and comes first among the pinned ones.
  state = recordCopy(state.list, state.lastSeen, "adresse", now());
  assert.deepEqual(state.list.map((e) => [e.text, e.pinned]), [["adresse", true], ["troisième", false], ["bonjour", false]]);
  // An unpinned text copied again moves to the front of the unpinned ones, kept once.
  state = recordCopy(state.list, state.lastSeen, "bonjour", now());
  assert.deepEqual(state.list.map((e) => e.text), ["adresse", "bonjour", "troisième"]);
  // A long text is kept cut, and the same long text copied again is recognised.
  const long = "x".repeat(20000);
  state = recordCopy(state.list, state.lastSeen, long, now());
  assert.equal(state.list[1].text.length, MAX_TEXT);
  assert.equal(recordCopy(state.list, state.lastSeen, long, now()), null);
  const again = recordCopy(state.list, "other", long, now());
  assert.equal(again.list.filter((e) => e.text.length === MAX_TEXT).length, 1);
  // The 51st unpinned text pushes the oldest unpinned one out; the pinned one stays.
  for (let i = 0; i < 60; i += 1) state = recordCopy(state.list, state.lastSeen, `texte ${i}`, now());
  assert.equal(state.list.length, 51);
  assert.deepEqual([state.list[0].text, state.list[1].text, state.list[50].text], ["adresse", "texte 59", "texte 10"]);
  assert.deepEqual(pinnedOnly(state.list).map((e) => e.text), ["adresse"]);
});
