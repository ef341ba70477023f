import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { copyPagesBySource } from "./page-copy.js";

const PDFLib = createRequire(import.meta.url)("pdf-lib");
const { PDFDocument, PDFName, StandardFonts } = PDFLib;

/** A source of three pages drawn with one shared font, the second holding a text field. */
async function source() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const word of ["un", "deux", "trois"]) doc.addPage([300, 300]).drawText(word, { x: 20, y: 20, font });
  doc.getForm().createTextField("nom").addToPage(doc.getPage(1), { x: 20, y: 100, width: 120, height: 20 });
  return PDFDocument.load(await doc.save());
}

const fonts = (doc) => [...doc.context.enumerateIndirectObjects()]
  .filter(([, object]) => object.get?.(PDFName.of("Type"))?.toString() === "/Font").length;

const entry = ([key, doc, sourceIdx, origIndex]) => ({ key, doc, sourceIdx, origIndex });

test("pages of one source are copied with one copy of the font they share", async () => {
  const [a, b] = [await source(), await source()];
  const out = await PDFDocument.create();
  const copies = await copyPagesBySource(out, [[0, a, 0, 2], [1, a, 0, 1], [2, b, 1, 0], [3, a, 0, 0]].map(entry));
  for (const key of [0, 1, 2, 3]) out.addPage(copies.get(key));
  // Source a: the pages' font and the field's own; source b: the page's font. Page by page, a's
  // font would be copied three times.
  assert.equal(fonts(out), 3);
  const reread = await PDFDocument.load(await out.save());
  assert.deepEqual(reread.getPages().map((p) => p.node.Annots()?.size() ?? 0), [0, 1, 0, 0]);
});

test("a page copied twice gets a page object and annotations of its own each time", async () => {
  const a = await source();
  const out = await PDFDocument.create();
  const copies = await copyPagesBySource(out, [[0, a, 0, 1], [1, a, 0, 0], [2, a, 0, 1]].map(entry));
  for (const key of [0, 1, 2]) out.addPage(copies.get(key));
  const annots = (key) => copies.get(key).node.Annots();
  assert.notEqual(copies.get(0).ref.toString(), copies.get(2).ref.toString());
  assert.notEqual(annots(0).get(0).toString(), annots(2).get(0).toString());
  assert.equal((await PDFDocument.load(await out.save())).getPageCount(), 3);
});

test("nothing to copy gives no copies", async () => {
  assert.equal((await copyPagesBySource(await PDFDocument.create(), [])).size, 0);
});
