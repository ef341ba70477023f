import assert from "node:assert/strict";
import { test } from "node:test";
import {
  A4_PT, LINES_PER_PAGE, chartGuideValues, fileKind, fitZoom, formatMeasureLabel, getItemBounds,
  hitTest, imagePageSize, linedRows, makePage, patternStep, pdfNameFor, pushUndo, redoPage, stepZoom,
  textRunBox, textToPageLines, undoPage,
} from "./core.js";

const MM = 1 / 0.35277778; // points per millimetre as the studio counts them

test("measurement labels follow the unit branches and the page the item lies on", () => {
  const a4 = A4_PT;
  const along = (mm, page) => (mm * MM) / page.w; // a horizontal measurement of mm millimetres
  const cases = [
    [100, 1, a4, "10.0 cm (3.94 in)"],
    [10, 50, a4, "50.0 cm (1:50)"],
    [25, 100, a4, "2.50 m (1:100)"],
    [9.5, 1, a4, "9.5 mm (0.37 in)"],
    [99, 1, a4, "99.0 mm (3.90 in)"],
    [1000, 1, { w: 3000, h: 3000 }, "1.00 m (1:1)"],
    [3, 10, a4, "3.0 cm (1:10)"],
    [40, 10, { w: 419.53, h: 595.28 }, "40.0 cm (1:10)"],
  ];
  for (const [mm, scale, page, label] of cases) {
    assert.equal(formatMeasureLabel({ w: along(mm, page), h: 0, scale }, page), label, `${mm} mm at 1:${scale}`);
  }
  // The same normalized item measures shorter on an A5 page than on an A4 page.
  const item = { w: 0.5, h: 0, scale: 1 };
  assert.equal(formatMeasureLabel(item, a4), "10.5 cm (4.13 in)");
  assert.equal(formatMeasureLabel(item, { w: 419.53, h: 595.28 }), "74.0 mm (2.91 in)");
  assert.equal(formatMeasureLabel({ w: 0, h: -0.2, scale: 1 }, a4), "59.4 mm (2.34 in)");
});

const fakeMeasure = { font: "", measureText: (t) => ({ width: t.length * 10 }) };

test("item bounds per kind", () => {
  const w = 780;
  const h = 1000;
  const cases = [
    ["text uses the widest line and 1.25 line height", { type: "text", x: 0.1, y: 0.1, text: "abc\nabcdefgh", sizeNorm: 20 / 780 }, { x: 74, y: 96, w: 88, h: 58 }],
    ["short text is at least 40 wide", { type: "text", x: 0, y: 0, text: "a", sizeNorm: 20 / 780 }, { x: -4, y: -4, w: 48, h: 33 }],
    ["check is centred", { type: "check", x: 0.5, y: 0.5, sizeNorm: 24 / 780 }, { x: 375.6, y: 485.6, w: 28.8, h: 28.8 }],
    ["pen grows by 6", { type: "draw", x: 0, y: 0, points: [{ x: 0.1, y: 0.2 }, { x: 0.2, y: 0.1 }] }, { x: 72, y: 94, w: 90, h: 112 }],
    ["missing w and h", { type: "whiteout", x: 0.5, y: 0.5 }, { x: 390, y: 500, w: 78, h: 50 }],
    ["signed vector", { type: "measure", x: 0.5, y: 0.5, w: -0.1, h: -0.001 }, { x: 312, y: 499, w: 78, h: 14 }],
  ];
  for (const [name, item, want] of cases) {
    const got = getItemBounds(item, w, h, fakeMeasure);
    for (const key of ["x", "y", "w", "h"]) assert.ok(Math.abs(got[key] - want[key]) < 1e-6, `${name}: ${key} ${got[key]}`);
  }
});

test("hit testing: top item first, resize only on the selected item, 4 px margin", () => {
  const a = { id: "a", type: "whiteout", x: 0.1, y: 0.1, w: 0.2, h: 0.2 };
  const b = { id: "b", type: "blackout", x: 0.2, y: 0.2, w: 0.2, h: 0.2 };
  const pen = { id: "p", type: "draw", x: 0, y: 0, points: [{ x: 0.6, y: 0.6 }, { x: 0.7, y: 0.7 }] };
  const page = { items: [a, b, pen] };
  const at = (x, y, sel) => hitTest(page, { x: x / 100, y: y / 100 }, sel, 100, 100);
  assert.equal(at(25, 25)?.item.id, "b");
  assert.equal(at(15, 15)?.item.id, "a");
  assert.equal(at(7, 15)?.item.id, "a", "within the 4 px margin");
  assert.equal(at(5, 15), null, "beyond the margin");
  assert.deepEqual([at(40, 40, "b")?.item.id, at(40, 40, "b")?.resize], ["b", true]);
  assert.equal(at(40, 40)?.resize, false, "no resize on an item that is not selected");
  assert.equal(at(30, 30, "a")?.item.id, "b", "the top item wins over the grab of one below");
  assert.equal(at(76, 76, "p")?.resize, false, "pen strokes are never resized");
});

test("chart guides: the maximum counts as at least 1", () => {
  assert.deepEqual(chartGuideValues([{ val: 0 }, { val: 0 }]), [1, 1, 1, 0, 0]);
  assert.deepEqual(chartGuideValues([{ val: 7 }, { val: 3 }]), [7, 5, 4, 2, 0]);
  assert.deepEqual(chartGuideValues([{ val: -5 }]), [1, 1, 1, 0, 0]);
});

test("zoom steps, limits and fit", () => {
  assert.equal(stepZoom(1, 1), 1.15);
  assert.equal(stepZoom(1, -1), 0.85);
  assert.equal(stepZoom(0.6, -1), 0.55);
  assert.equal(stepZoom(2.15, 1), 2.2);
  assert.equal(fitZoom(2000, true), 1.85);
  assert.equal(fitZoom(100, true), 0.55);
  assert.equal(fitZoom(856, true), 1);
  assert.equal(fitZoom(856, false), 1.04);
});

test("text-run boxes: zero font height and clamps", () => {
  const near = (got, want) => {
    for (const key of Object.keys(want)) assert.ok(Math.abs(got[key] - want[key]) < 1e-9, `${key}: ${got[key]}`);
  };
  near(textRunBox([0, 0, 0, 0, 100, 50], 10, 1, 200, 100), { x: 0.5, y: 0.3944, w: 0.05, h: 0.138, fontSizeNorm: 0.06 });
  const clamped = textRunBox([20, 0, 0, 20, -5, 1], 1000, 1, 200, 10);
  assert.equal(clamped.x, 0);
  assert.equal(clamped.y, 0);
  assert.equal(clamped.w, 1);
  assert.equal(clamped.h, 1);
  near(textRunBox([10, 0, 0, 10, 10, 50], 1, 1, 100, 100, "search"), { x: 0.1, y: 0.41, w: 0.02, h: 0.115 });
});

test("text pages: 44 lines a page, long words alone, empty text", () => {
  const measure = (t) => t.length * 10;
  assert.equal(LINES_PER_PAGE, 44);
  const lines45 = Array.from({ length: 45 }, (_, i) => `ligne ${i}`).join("\r\n");
  const pages = textToPageLines(lines45, measure);
  assert.deepEqual(pages.map((p) => p.length), [44, 1]);
  const long = "a".repeat(150);
  assert.deepEqual(textToPageLines(`x ${long} y`, measure), [["x", long, "y"]]);
  assert.deepEqual(textToPageLines("", measure), [[""]]);
  assert.deepEqual(textToPageLines("a\n   \nb", measure), [["a", "", "b"]]);
});

test("the 36th change drops the oldest undo snapshot; undo and redo mirror", () => {
  const page = makePage();
  for (let i = 0; i < 36; i += 1) {
    pushUndo(page);
    page.items = [{ id: `i${i}`, type: "draw", points: [{ x: i, y: 0 }] }];
  }
  assert.equal(page.undoStack.length, 35);
  assert.equal(page.undoStack[0][0].id, "i0", "the empty first snapshot was dropped");
  assert.ok(undoPage(page));
  assert.equal(page.items[0].id, "i34");
  assert.ok(redoPage(page));
  assert.equal(page.items[0].id, "i35");
  assert.equal(redoPage(page), false);
  page.undoStack[page.undoStack.length - 1][0].points[0].x = 99;
  assert.equal(page.items[0].points[0].x, 35, "snapshots are deep copies");
});

test("file kinds, names, image pages and patterns", () => {
  assert.deepEqual(
    [["a.PDF", ""], ["b", "application/pdf"], ["c.jpeg", ""], ["d", "image/png"], ["e.md", ""], ["f.log", ""], ["g.zip", "application/zip"]]
      .map(([n, t]) => fileKind(n, t)),
    ["pdf", "pdf", "image", "image", "text", "text", null],
  );
  assert.equal(pdfNameFor("notes.tar.txt"), "notes.tar.pdf");
  assert.deepEqual(imagePageSize(400, 300), { w: 400, h: 300 });
  assert.deepEqual(imagePageSize(1200, 900), { w: 595.28, h: 446.46 });
  assert.equal(patternStep("lined", 794), 30);
  assert.equal(patternStep("grid", 100), 14);
  assert.equal(patternStep("blank", 794), 0);
  const rows = linedRows(1190, 1684);
  assert.equal(rows[0], 152);
  assert.ok(rows.at(-1) < 1684 - patternStep("lined", 1190));
});
