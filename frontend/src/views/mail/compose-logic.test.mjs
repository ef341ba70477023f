import assert from "node:assert/strict";
import test from "node:test";

import {
  draftFrom,
  initialBody,
  mentionsAttachment,
  outboxEntry,
  outboxPayload,
  runRules,
  sendPayload,
  signatureFor,
  withDraft,
} from "./compose-logic.js";

const PLAIN = { signature: " Jean Dupont \n", signatureHtml: "" };
const BOTH = { signature: "Jean", signatureHtml: "<b>Jean</b>" };
const HTML_ONLY = { signature: "", signatureHtml: "<img alt=x>" };

test("whether the signature is added follows the preference of new messages or replies", () => {
  const prefs = { addSigNew: true, addSigReply: false };
  assert.equal(signatureFor(PLAIN, prefs, false).wanted, true);
  assert.equal(signatureFor(PLAIN, prefs, true).wanted, false);
  assert.equal(signatureFor({}, prefs, false).wanted, false);
  assert.deepEqual(signatureFor(PLAIN, {}, true), { plain: "Jean Dupont", html: "", wanted: true });
});

test("the first body: plain signature in the text, then the quote; a reopened draft as it was", () => {
  const plain = signatureFor(PLAIN, {}, true);
  const both = signatureFor(BOTH, {}, true);
  const none = signatureFor(PLAIN, { addSigReply: false }, true);
  for (const [options, signature, body] of [
    [{}, plain, "\n\n--\nJean Dupont"],
    [{ quote: "Bonjour" }, plain, "\n\n--\nJean Dupont\n\n--- Message précédent ---\nBonjour"],
    [{ quote: "Bonjour" }, both, "\n\n--- Message précédent ---\nBonjour"],
    [{ quote: "Bonjour" }, none, "\n\n--- Message précédent ---\nBonjour"],
    [{ quote: "" }, none, ""],
    [{ initialText: "Brouillon\n\n--\nJean Dupont", quote: "Bonjour" }, plain, "Brouillon\n\n--\nJean Dupont"],
  ]) {
    assert.equal(initialBody(options, signature), body, JSON.stringify(options));
  }
});

test("the attachment mention", () => {
  for (const [subject, body, mentions] of [
    ["Contrat", "Voir ci-joint le contrat", true],
    ["Pièce jointe", "", true],
    ["(Sans objet)", "le fichier  joint", true],
    ["Report", "see attached", true],
    ["Bonjour", "cijoint", true],
    ["Bonjour", "rien de spécial", false],
  ]) {
    assert.equal(mentionsAttachment(subject, body), mentions, `${subject} / ${body}`);
  }
});

const FIELDS = {
  to: " ann@x.fr ", cc: "", bcc: " cache@x.fr ", fromOverride: " Support <support@x.fr> ", priority: "high",
  requestReadReceipt: true, subject: "  ", body: "Ligne <1>\nLigne 2", attachmentPaths: ["/tmp/a.pdf"],
};

test("the send payload's text and html", () => {
  const withHtml = sendPayload(FIELDS, signatureFor(BOTH, {}, false));
  assert.equal(withHtml.subject, "(Sans objet)");
  assert.equal(withHtml.to, "ann@x.fr");
  assert.equal(withHtml.fromOverride, "Support <support@x.fr>");
  assert.equal(withHtml.text, "Ligne <1>\nLigne 2\n\n--\nJean");
  assert.equal(withHtml.html,
    '<div style="font-family:Segoe UI,Arial,sans-serif;font-size:14.5px;line-height:1.6;color:#0f172a;">'
      + "Ligne &lt;1&gt;<br>Ligne 2<br><br><b>Jean</b></div>");
  assert.deepEqual(withHtml.attachmentPaths, ["/tmp/a.pdf"]);

  const plainOnly = sendPayload(FIELDS, signatureFor(PLAIN, {}, false));
  assert.equal(plainOnly.text, "Ligne <1>\nLigne 2");
  assert.equal(plainOnly.html, "");
  const htmlOnly = sendPayload(FIELDS, signatureFor(HTML_ONLY, {}, false));
  assert.equal(htmlOnly.text, "Ligne <1>\nLigne 2");
  assert.match(htmlOnly.html, /<br><br><img alt=x><\/div>$/);
  const refused = sendPayload(FIELDS, signatureFor(BOTH, { addSigNew: false }, false));
  assert.deepEqual([refused.text, refused.html], ["Ligne <1>\nLigne 2", ""]);
});

test("drafts: nothing for an empty window, one per window, newest first, at most 30", () => {
  const empty = { ...FIELDS, to: " ", subject: "", body: "  \n", attachmentPaths: [] };
  assert.equal(draftFrom("draft_1", "acc", empty), null);
  assert.notEqual(draftFrom("draft_1", "acc", { ...empty, attachmentPaths: ["/a"] }), null);

  const now = new Date("2026-12-14T18:00:00Z");
  const draft = draftFrom("draft_1", "acc", FIELDS, now);
  assert.deepEqual(draft, {
    id: "draft_1", accountId: "acc", to: "ann@x.fr", cc: "", bcc: "cache@x.fr", fromOverride: "Support <support@x.fr>",
    priority: "high", requestReadReceipt: true, subject: "", body: "Ligne <1>\nLigne 2", attachmentPaths: ["/tmp/a.pdf"],
    updatedAt: "2026-12-14T18:00:00.000Z",
  });

  let drafts = [];
  for (let i = 0; i < 31; i += 1) drafts = withDraft(drafts, { id: `draft_${i}` });
  assert.equal(drafts.length, 30);
  assert.equal(drafts[0].id, "draft_30");
  assert.equal(drafts.at(-1).id, "draft_1");
  drafts = withDraft(drafts, { id: "draft_5", body: "again" });
  assert.deepEqual([drafts.length, drafts[0].body, drafts.filter((d) => d.id === "draft_5").length], [30, "again", 1]);
});

test("an outbox entry keeps the payload exactly as it was sent", () => {
  const payload = sendPayload(FIELDS, signatureFor(BOTH, {}, false));
  const entry = outboxEntry("acc", payload, "Connexion refusée", new Date(1765735200000));
  assert.equal(entry.id, "out_1765735200000");
  assert.equal(entry.status, "failed");
  assert.equal(entry.lastError, "Connexion refusée");
  assert.equal(entry.createdAt, new Date(1765735200000).toISOString());
  assert.deepEqual(outboxPayload(entry), payload);
});

function recorder(failing = new Set()) {
  const calls = [];
  const command = (name) => async (...args) => {
    calls.push([name, ...args]);
    if (failing.has(args.at(-1)) || failing.has(args[args.length - 2])) throw "refusé";
  };
  return { calls, commands: { move: command("move"), toggleFlag: command("flag"), remove: command("delete") } };
}

test("the rule run: count, skips, and each message's own account and folder", async () => {
  const messages = [
    { uid: 1, from: "Facturation <billing@edf.test>", subject: "Votre facture", snippet: "", flagged: false },
    { uid: 2, from: "Newsletter <news@shop.test>", subject: "Promo", snippet: "soldes", flagged: false },
    { uid: 3, from: "Ami <ami@x.test>", subject: "Facture du resto", snippet: "", flagged: true, accountId: "b", folder: "INBOX" },
    { uid: 4, from: "Spam <spam@x.test>", subject: "Gagnez", snippet: "", flagged: false },
  ];
  const rules = [
    { field: "from", keyword: " EDF ", action: "move", targetFolder: "Factures" },
    { field: "subject", keyword: "facture", action: "star" },
    { keyword: "soldes", action: "category", targetCategory: "personal" },
    { keyword: "gagnez", action: "delete" },
    { keyword: "gagnez", action: "star" },
    { keyword: "promo", action: "move", targetFolder: "INBOX" },
    { keyword: "promo", action: "star", enabled: false },
    { keyword: "   ", action: "delete" },
  ];
  const { calls, commands } = recorder();
  const result = await runRules({ messages, rules, categories: {}, activeAccountId: "a", activeFolder: "INBOX", commands });
  assert.equal(result.count, 3);
  assert.deepEqual(calls, [
    ["move", "a", "INBOX", "Factures", 1],
    ["delete", "a", "INBOX", 4],
  ]);
  assert.deepEqual(result.messages.map((m) => m.uid), [2, 3]);
  assert.deepEqual(result.categories, { "a:2": "personal" });
  assert.equal(messages[2].flagged, true);

  const unified = await runRules({
    messages: [{ uid: 7, from: "x", subject: "facture", accountId: "b", folder: "INBOX", flagged: false }],
    rules: [{ keyword: "facture", action: "star" }, { keyword: "facture", action: "category", targetCategory: "bills" }],
    categories: { "a:1": "work" }, activeAccountId: "__ALL__", activeFolder: "INBOX", commands,
  });
  assert.deepEqual(calls.at(-1), ["flag", "b", "INBOX", 7, true]);
  assert.equal(unified.count, 2);
  assert.equal(unified.messages[0].flagged, true);
  assert.deepEqual(unified.categories, { "a:1": "work", "b:7": "bills" });
});

test("a failing rule command is skipped and the run goes on", async () => {
  const { calls, commands } = recorder(new Set([1]));
  const result = await runRules({
    messages: [{ uid: 1, from: "a", subject: "facture" }, { uid: 2, from: "b", subject: "facture" }],
    rules: [{ keyword: "facture", action: "delete" }],
    categories: {}, activeAccountId: "a", activeFolder: "INBOX", commands,
  });
  assert.equal(calls.length, 2);
  assert.equal(result.count, 1);
  assert.deepEqual(result.messages.map((m) => m.uid), [1]);

  const none = await runRules({ messages: [], rules: [{ keyword: "", action: "star" }], categories: {}, activeAccountId: "a", activeFolder: "INBOX", commands });
  assert.deepEqual([none.count, none.ran], [0, false]);
});
