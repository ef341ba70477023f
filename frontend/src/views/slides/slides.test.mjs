import assert from "node:assert/strict";
import { test } from "node:test";
import { deckFromPptx, openedToast } from "./slides-logic.js";

test("a presentation read from a .pptx becomes a blue deck of titles and bodies", () => {
  const deck = deckFromPptx({
    title: "Bilan 2026",
    slides: [{ title: "Ouverture", body: "Ligne 1\nLigne 2" }, { title: "Diapositive 2", body: "" }, { title: "<b>brut</b>" }],
    fonts: ["Calibri"],
  });
  assert.deepEqual([deck.title, deck.theme, deck.slides.length], ["Bilan 2026", "blue", 3]);
  const [first, second, third] = deck.slides;
  assert.match(first.id, /^sl_[0-9a-z]{7}$/);
  assert.equal(first.notes, "");
  assert.deepEqual(first.items.map(({ id, ...rest }) => rest), [
    { type: "text", x: 0.06, y: 0.08, w: 0.88, h: 0.16, text: "Ouverture", size: 34, bold: true, color: "#0f172a", align: "left" },
    { type: "text", x: 0.06, y: 0.28, w: 0.88, h: 0.62, text: "Ligne 1\nLigne 2", size: 20, bold: false, color: "#334155", align: "left" },
  ]);
  assert.ok(first.items.every((item) => /^it_[0-9a-z]{6}$/.test(item.id)));
  // An empty or missing body gives the slide its title text only.
  assert.equal(second.items.length, 1);
  assert.deepEqual(third.items.map((item) => item.text), ["<b>brut</b>"]);
  assert.equal(openedToast(deck), "Diaporama « Bilan 2026 » ouvert (3 pages) !");
});

test("a reply without slides gives an empty slide list", () => {
  assert.deepEqual(deckFromPptx({ title: "x" }).slides, []);
  assert.deepEqual(deckFromPptx(null), { title: "", theme: "blue", slides: [] });
});
