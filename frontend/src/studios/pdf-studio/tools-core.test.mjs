import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import {
  annotationEntries, annotationSummary, applyPixelFilter, batesLabel, batesStart, boxesMeet, centredPosition, chartAddDatum,
  chartRemoveDatum, cropBoxRect, cropMargins, dragDraft, emailMatcher, expandTemplate, itemRect, keepDraft, keywordMatcher,
  linkRect, moveFields, normalizeLinkUrl, ocrLayerLines, phoneMatcher, redactionBox, resizeFields, sanitizeFieldName,
  signatureSize, tableAddColumn, tableAddRow, tableHeight, tablePosition, tableRemoveColumn, tableRemoveRow, uniqueFieldName,
  widgetPlacement, widgetRect,
} from "./tools-core.js";

const PDFLib = createRequire(import.meta.url)("pdf-lib");

const near = (a, b, eps = 1e-6) => assert.ok(Math.abs(a - b) < eps, `${a} ≉ ${b}`);
/** The object with its numbers rounded to four decimals. */
const r4 = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, typeof v === "number" ? Math.round(v * 1e4) / 1e4 : v]));

test("link addresses: scheme kept in any case, https added otherwise, blank or cancelled dropped", () => {
  const cases = [
    ["exemple.fr/page", "https://exemple.fr/page"], ["  http://a.fr  ", "http://a.fr"], ["HTTPS://A.FR", "HTTPS://A.FR"],
    ["mailto:x@y.fr", "mailto:x@y.fr"], ["MailTo:x@y.fr", "MailTo:x@y.fr"], ["ftp://a.fr", "https://ftp://a.fr"],
    ["   ", null], ["", null], [null, null],
  ];
  for (const [input, expected] of cases) assert.equal(normalizeLinkUrl(input), expected, String(input));
});

test("redaction matchers: keyword contained ignoring case, whole runs holding an address or a number", () => {
  const word = keywordMatcher("  Velours ");
  assert.ok(word("du VELOURS bleu"));
  assert.ok(!word("velour"));
  assert.equal(keywordMatcher("   "), null);
  const cases = [
    ["Écrire à jean.dupont+test@exemple.fr pour tout", true, false], ["contact@site", false, false],
    ["Tél. 06 12 34 56 78", false, true], ["+33 6.12.34.56.78", false, true], ["page 12", false, false],
  ];
  for (const [text, email, phone] of cases) {
    assert.equal(emailMatcher(text), email, text);
    assert.equal(phoneMatcher(text), phone, text);
  }
});

test("redaction box covers the whole run with its margins, and boxes meet only when they overlap", () => {
  // A run 100 pt wide, 12 pt high, baseline at (60, 100) on a 600 × 800 page.
  const box = redactionBox([12, 0, 0, 12, 60, 100], 100, 600, 800);
  near(box.x, 0.1 - 0.003);
  near(box.y, (100 - 0.92 * 12) / 800 - 0.002);
  near(box.w, 100 / 600 + 0.006);
  near(box.h, Math.max(0.015, (1.18 * 12) / 800) + 0.004);
  const tiny = redactionBox([0, 0, 0, 0, 0, 0], 0, 600, 800);
  assert.deepEqual([tiny.x, tiny.y], [0, 0], "never above or left of the page");
  near(tiny.w, 0.026);
  assert.ok(boxesMeet({ x: 0, y: 0, w: 0.5, h: 0.5 }, { x: 0.4, y: 0.4, w: 0.2, h: 0.2 }));
  assert.ok(!boxesMeet({ x: 0, y: 0, w: 0.3, h: 0.3 }, { x: 0.4, y: 0, w: 0.2, h: 0.2 }));
  assert.ok(boxesMeet({ x: 0.5, y: 0.5, w: -0.2, h: -0.2 }, { x: 0.35, y: 0.35, w: 0.05, h: 0.05 }), "signed sizes");
});

test("drafts: kept above 0.005 or with two pen points; lines keep their start, boxes span the drag", () => {
  assert.ok(!keepDraft({ type: "blackout", w: 0.005, h: 0.004 }));
  assert.ok(keepDraft({ type: "blackout", w: 0.0051, h: 0 }));
  assert.ok(keepDraft({ type: "measure", w: -0.2, h: 0 }));
  assert.ok(!keepDraft({ type: "draw", points: [{ x: 0, y: 0 }] }));
  assert.ok(keepDraft({ type: "draw", points: [{ x: 0, y: 0 }, { x: 0, y: 0 }] }));
  const start = { x: 0.5, y: 0.5 };
  assert.deepEqual(r4(dragDraft({ type: "blackout" }, start, { x: 0.2, y: 0.7 })), { x: 0.2, y: 0.5, w: 0.3, h: 0.2 });
  assert.deepEqual(dragDraft({ type: "shape", shapeKind: "arrow" }, start, { x: 0.25, y: 0.5 }), { x: 0.5, y: 0.5, w: -0.25, h: 0 });
  assert.equal(dragDraft({ type: "draw", points: [start] }, start, { x: 0.6, y: 0.6 }).points.length, 2);
});

test("editor clamps: text size, box sizes, table placement and size limits, chart data, signature", () => {
  const sizes = [[0.03, 1, 0.12], [0.03, -1, 0.012], [0.03, 0.02, 0.04]];
  for (const [orig, dy, expected] of sizes) near(resizeFields({ type: "text", sizeNorm: orig }, 0, dy).sizeNorm, expected);
  assert.deepEqual(resizeFields({ type: "image", w: 0.1, h: 0.1 }, -1, -1), { w: 0.02, h: 0.015 });
  assert.deepEqual(r4(resizeFields({ type: "measure", w: 0.1, h: 0 }, -0.3, 0.1)), { w: -0.2, h: 0.1 });
  assert.deepEqual(moveFields({ x: 0.1, y: 0.1, points: [{ x: 0.1, y: 0.2 }] }, 0.5, 1), { x: 0.6, y: 1.1, points: [{ x: 0.6, y: 1.2 }] });
  assert.deepEqual(tablePosition({ x: 0.99, y: 0.99 }), { x: 0.23, y: 0.73 });
  assert.deepEqual(tablePosition({ x: 0, y: 0 }), { x: 0.05, y: 0.05 });
  let rows = [["a", "b"], ["c", "d"]];
  assert.equal(tableRemoveRow(rows), rows, "never under two rows");
  assert.equal(tableRemoveColumn(rows), rows, "never under two columns");
  for (let i = 0; i < 20; i += 1) rows = tableAddRow(rows);
  assert.equal(rows.length, 16);
  assert.deepEqual(rows[15], ["", ""]);
  for (let i = 0; i < 10; i += 1) rows = tableAddColumn(rows);
  assert.equal(rows[0].length, 8);
  assert.deepEqual(rows[0].slice(2, 4), ["Col 3", "Col 4"]);
  assert.equal(rows[1][7], "");
  near(tableHeight(1), 0.08);
  near(tableHeight(5), 0.24);
  near(tableHeight(16), 0.75);
  let data = [{ label: "A", val: 1 }, { label: "B", val: 2 }];
  assert.equal(chartRemoveDatum(data, 0), data);
  for (let i = 0; i < 15; i += 1) data = chartAddDatum(data);
  assert.equal(data.length, 12);
  assert.deepEqual(data[2], { label: "Cat 3", val: 50 });
  const sig = signatureSize(18, 780, 1103, 3);
  near(sig.w, 0.22);
  near(sig.h, (0.22 * (780 / 1103)) / 3);
  near(signatureSize(64, 1, 1, 1).w, 0.45);
  near(signatureSize(8, 1, 1, 1).w, 0.12);
  near(centredPosition(780, 780), 0.02);
  near(centredPosition(390, 780), 0.25);
});

test("field names: ASCII letters, digits, _ . - kept, every other character replaced, made unique", () => {
  const cases = [["nom client", "nom_client"], ["champ_1.a-b", "champ_1.a-b"], ["Prénom", "Pr_nom"], ["a/b\\c(d)", "a_b_c_d_"], ["名前", "__"]];
  for (const [input, expected] of cases) assert.equal(sanitizeFieldName(input), expected, input);
  const used = new Set();
  let n = 0;
  const random = () => [0, 1, 2, 0, 1, 2][n++ % 6] / 36;
  assert.equal(uniqueFieldName("nom", used, random), "nom");
  assert.equal(uniqueFieldName("nom", used, random), "nom_012");
  assert.equal(uniqueFieldName("nom", used, () => 0), "nom_000");
  assert.equal(used.size, 3);
});

test("widget and link rectangles: upright pages, turned pages and pages fitted on a chosen sheet", () => {
  const item = { x: 0.1, y: 0.2, w: 0.3, h: 0.05 };
  const W = 600;
  const H = 800;
  assert.deepEqual(widgetRect(item, { W, H, rotation: 0 }, 24, 14), { x: 60, y: 600, width: 180, height: 40 });
  assert.deepEqual(r4(widgetRect({ x: 0, y: 0.99, w: 0.01, h: 0.005 }, { W, H, rotation: 0 }, 24, 14)), { x: 0, y: 4, width: 24, height: 14 });
  assert.deepEqual(r4(widgetRect({ x: 0.5, y: 1.2, w: 0.1, h: 0.1 }, { W, H, rotation: 0 }, 24, 14)), { x: 300, y: 0, width: 60, height: 80 }, "never below the page");
  const link = linkRect({ x: 0, y: -0.1, w: 0.5, h: 0.2 }, { W, H, rotation: 0 });
  assert.deepEqual(link.map(Math.round), [0, 720, 300, 800], "kept within the page's height");
  // Shown turned by 90°: the displayed top-left corner is the page's bottom-left one.
  const turned = itemRect({ x: 0, y: 0, w: 0.5, h: 0.25 }, { W, H, rotation: 90 });
  assert.deepEqual(turned, { x: 0, y: 0, width: 150, height: 400 });
  assert.deepEqual(itemRect({ x: 0, y: 0, w: 1, h: 1 }, { W, H, rotation: 180 }), { x: 0, y: 0, width: 600, height: 800 });
  assert.deepEqual(itemRect({ x: 0.5, y: 0, w: 0.5, h: 0.5 }, { W, H, rotation: 270 }), { x: 300, y: 0, width: 300, height: 400 });
  const fitted = itemRect({ x: 0, y: 0, w: 1, h: 0.5 }, { W: 595, H: 842, box: { x: 10, y: 20, width: 500, height: 700 } });
  assert.deepEqual(fitted, { x: 10, y: 370, width: 500, height: 350 });
});

test("a widget on a turned page is turned with it and still covers its rectangle", async () => {
  const rect = { x: 100, y: 200, width: 40, height: 150 };
  for (const rotation of [0, 90, 180, 270, 450, -90]) {
    const placed = widgetPlacement(rect, rotation);
    assert.equal(placed.rotate, ((rotation % 360) + 360) % 360, String(rotation));
    // pdf-lib turns the rectangle given about its first corner: the result is the rectangle asked for.
    const { x, y, width, height } = placed;
    assert.deepEqual(PDFLib.rotateRectangle({ x, y, width, height }, 0, placed.rotate), rect, String(rotation));
  }
  // Read back from a saved file: the same /Rect on each turn, and /MK /R naming the turn.
  const doc = await PDFLib.PDFDocument.create();
  const page = doc.addPage([612, 792]);
  for (const rotation of [0, 90, 180, 270]) {
    const { rotate, ...at } = widgetPlacement(rect, rotation);
    doc.getForm().createTextField(`f${rotation}`).addToPage(page, { ...at, rotate: PDFLib.degrees(rotate), borderWidth: 0 });
  }
  const saved = await PDFLib.PDFDocument.load(await doc.save());
  const widgets = saved.getForm().getFields().map((field) => field.acroField.getWidgets()[0]);
  for (const widget of widgets) {
    assert.deepEqual(widget.getRectangle(), rect);
  }
  assert.deepEqual(widgets.map((w) => w.getAppearanceCharacteristics().getRotation()), [0, 90, 180, 270]);
});

test("crop box, Bates labels and header templates", () => {
  const a5 = { x: 0, y: 0, width: 419.53, height: 595.28 };
  assert.deepEqual(cropBoxRect(a5, cropMargins({ left: "80", right: "80", top: "", bottom: "x" })).width, 72);
  const box = cropBoxRect({ x: 0, y: 0, width: 595.28, height: 841.89 }, cropMargins({ top: "10", bottom: "5", left: "-4", right: "0" }));
  near(box.x, 0);
  near(box.y, 5 * 2.83464567);
  near(box.height, 841.89 - 15 * 2.83464567);
  assert.equal(cropBoxRect(a5, cropMargins({})), null);
  assert.deepEqual([batesStart("abc"), batesStart("0"), batesStart("-3"), batesStart("42")], [1, 1, 1, 42]);
  assert.deepEqual([0, 1].map((i) => batesLabel("EX-", 1, i)), ["EX-000001", "EX-000002"]);
  assert.equal(batesLabel("B", 1234567, 0), "B1234567");
  assert.equal(expandTemplate("{PAGE}/{total} • {Date} {page}", 2, 9, "14/12/2026"), "2/9 • 14/12/2026 2");
  assert.equal(expandTemplate("", 1, 1, "x"), "");
});

test("pixel filters on RGBA buffers", () => {
  const buf = () => Uint8ClampedArray.from([255, 0, 0, 255, 250, 240, 230, 128, 10, 128, 200, 255]);
  const gray = applyPixelFilter(buf(), "gray");
  assert.deepEqual([...gray.slice(0, 4)], [76, 76, 76, 255]);
  assert.equal(gray[7], 128, "alpha untouched");
  const scan = applyPixelFilter(buf(), "scan-enhance");
  assert.deepEqual([...scan.slice(4, 8)], [255, 255, 255, 128], "light pixels become white");
  assert.deepEqual([...scan.slice(0, 3)], [255, 0, 0]);
  assert.deepEqual([...scan.slice(8, 11)], [0, 118, 213]);
  assert.deepEqual([...applyPixelFilter(buf(), "vector")], [...buf()]);
});

test("OCR layer lines: 60 non-blank lines of at most 140 drawable characters", () => {
  const text = ["  ", "a€b\tc", "x".repeat(200), ...Array.from({ length: 80 }, (_, i) => `l${i}`)].join("\n");
  const lines = ocrLayerLines(text);
  assert.equal(lines.length, 60);
  assert.equal(lines[0], "a b c");
  assert.equal(lines[1].length, 140);
  assert.deepEqual(ocrLayerLines("été"), ["été"]);
});

test("annotation list rows and the summary text", () => {
  const pages = [
    { items: [{ type: "note", text: "" }, { type: "stamp", label: "PAYÉ", author: "Marie", date: "14/12/2026 10:00" }, { type: "text", text: "ignoré" }] },
    { items: [{ type: "blackout" }, { type: "link", url: "https://a.fr" }, { type: "form-text", fieldName: "nom" }, { type: "form-check", fieldName: "ok" },
      { type: "measure", x: 0, y: 0, w: 1, h: 0, scale: 1 }, { type: "stamp", label: "URGENT", author: "" }] },
  ];
  const entries = annotationEntries(pages, [{ w: 595.28, h: 841.89 }, { w: 595.28, h: 841.89 }]);
  assert.deepEqual(entries.map((e) => e.row), [
    "📝 P.1: Note", "🏷 P.1: PAYÉ (Marie)", "■ P.2: Zone biffée", "🔗 P.2: https://a.fr", '⌨ P.2: Champ "nom"', '☑ P.2: Case "ok"',
    "📏 P.2: 21.0 cm (8.27 in)", "🏷 P.2: URGENT",
  ]);
  assert.equal(annotationSummary(entries, "doc", "14/12/2026 10:00:00"), [
    "=== RÉCAPITULATIF DES ANNOTATIONS — doc ===", "Exporté le 14/12/2026 10:00:00", "",
    "[Page 1] NOTE : ", "[Page 1] TAMPON : PAYÉ (Marie - 14/12/2026 10:00)", "[Page 2] BIFFURE PERMANENTE", "[Page 2] LIEN : https://a.fr",
    "[Page 2] CHAMP TEXTE ACROFORM : nom", "[Page 2] CASE À COCHER ACROFORM : ok", "[Page 2] MESURE : 21.0 cm (8.27 in)", "[Page 2] TAMPON : URGENT",
  ].join("\n"));
});
