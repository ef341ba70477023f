import assert from "node:assert/strict";
import test from "node:test";

import { mergeMailPrefs } from "../../shell/startup-data.js";
import {
  attachmentSaveName,
  checkIntervalSeconds,
  filterMessages,
  folderDisplay,
  grownLimit,
  initials,
  isDangerousAttachment,
  isUnified,
  listDate,
  markByRules,
  orderFolders,
  reorderFolders,
  senderName,
  sortMessages,
  statusChange,
  unifiedLimit,
} from "./mail-logic.js";
import { safetyVerdict } from "./phishing.js";
import { enlargedReply, paneReply } from "./replies.js";

test("preferences: stored fields win over the defaults, remote images start blocked", () => {
  const merged = mergeMailPrefs({ messageLimit: 80, rules: [{ keyword: "x" }] });
  assert.equal(merged.messageLimit, 80);
  assert.equal(merged.blockRemoteImages, true);
  assert.equal(merged.checkIntervalSec, 10);
  assert.deepEqual(merged.rules, [{ keyword: "x" }]);
  assert.equal(mergeMailPrefs([1, 2]).confirmDelete, true);
});

test("the check interval prefers seconds, then minutes, then 10", () => {
  for (const [prefs, seconds] of [
    [{ checkIntervalSec: 30, checkIntervalMin: 5 }, 30],
    [{ checkIntervalSec: 0, checkIntervalMin: 5 }, 0],
    [{ checkIntervalMin: 5 }, 300],
    [{ checkIntervalSec: "30", checkIntervalMin: 2 }, 120],
    [{ checkIntervalMin: 0 }, 10],
    [{}, 10],
  ]) {
    assert.equal(checkIntervalSeconds(prefs), seconds, JSON.stringify(prefs));
  }
});

test("the unified limit and the growing limit", () => {
  assert.equal(unifiedLimit(40, 3), 15);
  assert.equal(unifiedLimit(40, 2), 20);
  assert.equal(unifiedLimit(80, 3), 27);
  assert.equal(unifiedLimit(undefined, 2), 20);
  assert.equal(unifiedLimit(20, 4), 15);
  assert.equal(grownLimit({ messageLimit: 40 }), 80);
  assert.equal(grownLimit({ messageLimit: 380 }), 400);
  assert.equal(grownLimit({ messageLimit: 400 }), 400);
  assert.equal(isUnified("__ALL__", [{}]), false);
  assert.equal(isUnified("__ALL__", [{}, {}]), true);
});

test("sender names and initials", () => {
  for (const [from, name, letters] of [
    ['"Dupont, Jean" <jean@x.fr>', "Dupont, Jean", "DJ"],
    ["Marie Curie <marie@x.fr>", "Marie Curie", "MC"],
    ["<solo@x.fr>", "solo@x.fr", "SF"],
    ["bob@example.test", "bob@example.test", "BT"], ["Zoé", "Zoé", "ZO"],
    ["", "(Inconnu)", "IN"],
    ['"" <vide@x.fr>', "vide@x.fr", "VF"],
    ["Élodie de la Tour <e@x.fr>", "Élodie de la Tour", "ÉT"],
  ]) {
    assert.equal(senderName(from), name, from);
    assert.equal(initials(senderName(from)), letters, from);
  }
  assert.equal(initials("!!!"), "?");
});

test("list dates: time today, day and month this year, a two-digit date before", () => {
  const now = new Date(2026, 11, 14, 18, 0);
  assert.equal(listDate(new Date(2026, 11, 14, 9, 5).toISOString(), now), "09:05");
  assert.match(listDate(new Date(2026, 2, 3).toISOString(), now), /^03 mars$/);
  assert.equal(listDate(new Date(2024, 0, 2).toISOString(), now), "02/01/24");
  assert.equal(listDate("pas une date", now), "");
  assert.equal(listDate("", now), "");
});

const MESSAGES = [
  { uid: 1, from: "Alice <a@x.fr>", subject: "Facture mars", snippet: "montant", seen: true, flagged: false, date: "2026-12-01T10:00:00Z" },
  { uid: 2, from: "Bob <b@x.fr>", subject: "Réunion", snippet: "demain", seen: false, flagged: true, date: "2026-12-03T10:00:00Z", hasAttachments: true },
  { uid: 3, from: "Chloé <c@x.fr>", subject: "Album", snippet: "photos", seen: false, flagged: false, date: "2026-12-02T10:00:00Z", attachments: [{}] },
];

test("filters and the search", () => {
  const uids = (list) => list.map((message) => message.uid);
  const categories = { "acc:3": "work" };
  for (const [view, expected] of [
    [{ filter: "all" }, [1, 2, 3]],
    [{ filter: "unread" }, [2, 3]],
    [{ filter: "flagged" }, [2]],
    [{ filter: "att" }, [2, 3]],
    [{ filter: "cat:work", activeAccountId: "acc", categories }, [3]],
    [{ filter: "cat:work", activeAccountId: "other", categories }, []],
    [{ filter: "all", search: "  FACTURE " }, [1]],
    [{ filter: "unread", search: "photos" }, [3]],
  ]) {
    assert.deepEqual(uids(filterMessages(MESSAGES, view)), expected, JSON.stringify(view));
  }
});

test("sorts", () => {
  const uids = (sortBy) => sortMessages(MESSAGES, sortBy).map((message) => message.uid);
  assert.deepEqual(uids("date_desc"), [2, 3, 1]);
  assert.deepEqual(uids(undefined), [2, 3, 1]);
  assert.deepEqual(uids("date_asc"), [1, 3, 2]);
  assert.deepEqual(uids("from"), [1, 2, 3]);
  assert.deepEqual(uids("subject"), [3, 1, 2]);
});

test("a rule keyword marks messages flagged for display only", () => {
  const marked = markByRules(MESSAGES, [{ keyword: "FACTURE" }, { keyword: "" }]);
  assert.deepEqual(marked.map((message) => message.flagged), [true, true, false]);
  assert.equal(MESSAGES[0].flagged, false);
  assert.equal(markByRules(MESSAGES, []), MESSAGES);
});

test("folder order: the inbox, the user's order, then the server's", () => {
  const folders = [
    { path: "Archive", specialUse: "\\Archive", name: "Archives" },
    { path: "Pro", specialUse: "", name: "Pro" },
    { path: "INBOX", specialUse: "\\Inbox", name: "Boîte de réception" },
    { path: "Pro/Clients/2026", specialUse: "", name: "Pro/Clients/2026" },
    { path: "Sent", specialUse: "\\Sent", name: "Envoyés" },
  ];
  const paths = (order) => orderFolders(folders, order).map((folder) => folder.path);
  assert.deepEqual(paths(undefined), ["INBOX", "Archive", "Pro", "Pro/Clients/2026", "Sent"]);
  assert.deepEqual(paths(["Sent", "INBOX", "Pro/Clients/2026", "Gone"]), ["INBOX", "Sent", "Pro/Clients/2026", "Archive", "Pro"]);
  assert.deepEqual(folderDisplay(folders[3]), { level: 2, name: "2026" });
  assert.deepEqual(folderDisplay({ path: "a/b/c/d/e", name: "a/b/c/d/e", specialUse: "" }), { level: 3, name: "e" });
  assert.deepEqual(folderDisplay(folders[0]), { level: 0, name: "Archives" });
  assert.deepEqual(reorderFolders(["INBOX", "A", "B", "C"], "C", "A"), ["INBOX", "C", "A", "B"]);
  assert.deepEqual(reorderFolders(["INBOX", "A", "B"], "A", "Z"), ["INBOX", "B", "A"]);
});

test("attachments: the danger list and the name offered to the save dialog", () => {
  for (const [name, dangerous] of [
    ["facture.pdf.EXE", true], ["script.Js", true], ["photo.jpg", false], ["notes.json", false], ["a.scr ", true],
  ]) {
    assert.equal(isDangerousAttachment(name), dangerous, name);
  }
  for (const [name, saved] of [
    ["../../.bashrc", ".bashrc"], ["C:\\Windows\\evil.bat", "evil.bat"], ["dir/", "piece-jointe"],
    ["ok\u0000\u001fname.txt", "okname.txt"], ["", "piece-jointe"], ["..", "piece-jointe"], ["relevé.pdf", "relevé.pdf"],
  ]) {
    assert.equal(attachmentSaveName(name), saved, name);
  }
});

test("phishing scores and texts", () => {
  const cases = [
    [{ from: '"service@banque.fr" <pirate@evil.test>' }, "danger", 55,
      ["Nom d’affichage trompeur : affiche « service@banque.fr » mais l’expéditeur réel est « pirate@evil.test »."]],
    [{ from: '"Service@Banque.fr" <SERVICE@banque.fr>' }, "safe", 0, []],
    [{ text: "voir http://exemple.fr/page" }, "caution", 15, ["Contient au moins un lien non chiffré (http://)."]],
    [{ text: "http://localhost:8080/x http://127.0.0.1/y https://127.0.0.1/z" }, "safe", 0, []],
    [{ html: '<a href="https://192.168.1.20/login">x</a>' }, "danger", 45,
      ["Contient un lien vers une adresse IP brute au lieu d’un nom de domaine officiel."]],
    [{ html: '<a href="https://xn--pple-43d.com/">x</a>' }, "caution", 40,
      ["Contient un nom de domaine internationalisé suspect (xn--) pouvant imiter une marque."]],
    [{ subject: "Compte suspendu", text: "http://exemple.fr" }, "caution", 40,
      ["Contient au moins un lien non chiffré (http://).", "Ton d’urgence administrative/bancaire combiné à un lien douteux."]],
    [{ subject: "Colis bloqué", text: "rien à cliquer" }, "safe", 0, []],
    [{ subject: "Compte suspendu", text: "https://exemple.fr" }, "safe", 0, []],
  ];
  for (const [message, level, score, warnings] of cases) {
    const verdict = safetyVerdict(message);
    assert.equal(verdict.level, level, JSON.stringify(message));
    assert.equal(verdict.score, score, JSON.stringify(message));
    assert.deepEqual(verdict.warnings, warnings, JSON.stringify(message));
  }
  assert.equal(safetyVerdict({}).summary, "Aucun signal d’hameçonnage détecté");
  assert.equal(safetyVerdict(cases[0][0]).summary, "Alerte sécurité : message suspect détecté localement");
  assert.equal(safetyVerdict(cases[2][0]).summary, "Vigilance recommandée avant de cliquer sur un lien");
});

test("the pane's replies and the enlarged reader's differ", () => {
  const message = {
    from: "Alice <alice@x.fr>", to: "Moi <me@x.fr>, bob@x.fr; carol@x.fr", subject: "Re: Devis", text: "Texte",
  };
  assert.deepEqual(paneReply("reply", message, "ME@x.fr"), { to: "Alice <alice@x.fr>", subject: "Re: Devis", isReply: true, quote: "Texte" });
  assert.equal(paneReply("replyAll", message, "me@x.fr").cc, "bob@x.fr, carol@x.fr");
  assert.deepEqual(paneReply("forward", { ...message, subject: "Tr: Devis" }, "me@x.fr"),
    { to: "", subject: "Tr: Tr: Devis", isReply: true, quote: "Texte" });
  assert.equal(paneReply("reply", { subject: "Devis" }, "").subject, "Re: Devis");

  assert.deepEqual(enlargedReply("replyAll", message, "me@x.fr"),
    { to: "Alice <alice@x.fr>, bob@x.fr; carol@x.fr", subject: "Re: Devis", isReply: true, quote: "Texte" });
  assert.equal(enlargedReply("replyAll", { from: "a@x.fr", to: "a@x.fr, b@x.fr" }, "").to, "a@x.fr, b@x.fr");
  assert.deepEqual(enlargedReply("forward", { ...message, subject: "Tr: Devis" }, ""),
    { to: "", subject: "Tr: Devis", isReply: false, quote: "Texte" });
  assert.equal(enlargedReply("forward", { subject: "Devis" }, "").subject, "Tr: Devis");
});

test("new-mail checks: a change refreshes, only a message that arrived is news", () => {
  const check = (folder, messages, uidnext) => ({ accountId: "a", folder, status: { messages, unseen: 0, uidnext } });
  const first = statusChange(null, check("INBOX", 4, 10));
  assert.deepEqual(first, { signature: "a|INBOX|4|10", changed: false, arrived: false });
  const previous = { ...check("INBOX", 4, 10), signature: first.signature };
  for (const [current, changed, arrived] of [
    [check("INBOX", 4, 10), false, false],
    [check("INBOX", 5, 11), true, true],
    [check("INBOX", 3, 10), true, false],
    [check("INBOX", 4, 11), true, true],
    [check("Sent", 9, 40), true, false],
  ]) {
    const result = statusChange(previous, current);
    assert.deepEqual([result.changed, result.arrived], [changed, arrived], JSON.stringify(current));
  }
});
