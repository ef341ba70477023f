import { test } from "node:test";
import assert from "node:assert/strict";
import { BASELINE_Y, chartBars, chartRows } from "./chart.js";
import { SHEET_MODELS } from "./models.js";
import { columnLetters, exportCsv, gridHtml, gridRowCount, importCsv, parseRef, statsLine } from "./sheet-logic.js";

test("column letters: bijective base 26 around each carry, and back", () => {
  const cases = [[0, "A"], [25, "Z"], [26, "AA"], [27, "AB"], [51, "AZ"], [52, "BA"], [701, "ZZ"], [702, "AAA"], [15, "P"]];
  for (const [index, letters] of cases) {
    assert.equal(columnLetters(index), letters);
    assert.deepEqual(parseRef(`${letters}7`), { col: index, row: 7 });
  }
  for (const bad of ["a1", "A0", "A", "1A", "A1:B2", ""]) assert.equal(parseRef(bad), null, bad);
});

test("row count: 40, the highest row + 5, never raised above 250", () => {
  const cases = [[{}, 40], [{ A35: "x" }, 40], [{ C41: "texte" }, 46], [{ A245: "x" }, 250], [{ A250: "x" }, 250],
    [{ B300: "1" }, 250], [{ "nom bizarre": "x", A2: "y" }, 40]];
  for (const [cells, rows] of cases) assert.equal(gridRowCount(cells), rows, JSON.stringify(cells));
});

test("grid markup: texts escaped, display value over raw text, styles combined", () => {
  const html = gridHtml({
    cells: { A1: "<b>'Titre' & \"co\"</b>", B2: "=1/0", C2: "#note", D2: "=2+2", A3: "x" },
    values: { A1: "<b>'Titre' & \"co\"</b>", B2: "#DIV/0!", C2: "#note", D2: "4" },
    numbers: { D2: 4 },
    selected: "D2",
  });
  assert.ok(!html.includes("<b>"));
  assert.ok(html.includes('class="vs-cell vs-head" data-ref="A1" title="&lt;b&gt;&#39;Titre&#39; &amp; &quot;co&quot;&lt;/b&gt;"'));
  assert.ok(html.includes('class="vs-cell vs-error" data-ref="B2" title="=1/0">#DIV/0!</td>'));
  assert.ok(html.includes('class="vs-cell vs-error" data-ref="C2" title="#note">#note</td>'));
  assert.ok(html.includes('class="vs-cell vs-selected vs-num" data-ref="D2" title="=2+2">4</td>'));
  assert.ok(html.includes('data-ref="A3" title="x">x</td>'));
  assert.equal(html.match(/<tr>/g).length, 41);
  assert.equal(html.match(/data-ref=/g).length, 40 * 16);
});

test("CSV import: separators, quotes, blank lines, caps, CR LF, tabs and the title", () => {
  const cases = [
    ["a.csv", "x;y\nu,v,w", { A1: "x", B1: "y", A2: "u,v,w" }],
    ["a.csv", "x,y\nu;v", { A1: "x", B1: "y", A2: "u;v" }],
    ["a.csv", '"Dupont; Jean";"12"', { A1: "Dupont", B1: "Jean", C1: "12" }],
    ["a.csv", '  "a"" " ;b', { A1: 'a"" ', B1: "b" }],
    ["a.csv", "h1;h2\r\n\r\n   \r\n1;2\r\n", { A1: "h1", B1: "h2", A2: "1", B2: "2" }],
    ["a.csv", "x;;z", { A1: "x", C1: "z" }],
    ["ventes.TSV", "Nom\tMontant\nLéa\t12,5", { A1: "Nom", B1: "Montant", A2: "Léa", B2: "12,5" }],
    ["a.csv", "", {}],
  ];
  for (const [name, text, cells] of cases) assert.deepEqual(importCsv(name, text).cells, cells, JSON.stringify(text));
  const wide = importCsv("a.csv", Array.from({ length: 20 }, (_, i) => `v${i}`).join(";"));
  assert.deepEqual(Object.keys(wide.cells).length, 16);
  assert.equal(wide.cells.P1, "v15");
  const long = importCsv("a.csv", Array.from({ length: 300 }, (_, i) => `l${i + 1}`).join("\n"));
  assert.equal(long.cells.A250, "l250");
  assert.equal(long.cells.A251, undefined);
  const titles = [["ventes.2025.csv", "ventes.2025"], ["/tmp/dossier.v2/liste.tsv", "liste"], ["sans-extension", "sans-extension"]];
  for (const [name, title] of titles) assert.equal(importCsv(name, "a").title, title);
});

test("CSV export: quoted cells, CR LF only between rows, empty rows skipped, rows past 40 kept, no BOM", () => {
  const values = { A1: 'Il dit "oui"', B1: "x;y", A3: "3", P3: "fin" };
  const text = exportCsv({ A1: "", B1: "", A3: "", P3: "" }, values);
  const empties = Array(14).fill('""').join(";");
  assert.equal(text, `"Il dit ""oui""";"x;y";${Array(14).fill('""').join(";")}\r\n"3";${empties};"fin"`);
  assert.ok(!text.endsWith("\r\n"));
  assert.equal(new TextEncoder().encode(text)[0], 0x22);
  const far = exportCsv({ A1: "a", A60: "=A1" }, { A1: "a", A60: "a" }).split("\r\n");
  assert.equal(far.length, 2);
  assert.ok(far[1].startsWith('"a";'));
  assert.equal(exportCsv({ A300: "x" }, {}), "");
});

test("statistics line: empty map, decimals, grouping", () => {
  const group = new Intl.NumberFormat("fr-FR").format(1000).charAt(1);
  const cases = [
    [{}, ""],
    [{ A1: 1, B1: 2 }, "Nombres : 2  •  Somme : 3  •  Moyenne : 1,5"],
    [{ A1: 1.005, B1: 0.3333, C1: 2 }, "Nombres : 3  •  Somme : 3,34  •  Moyenne : 1,11"],
    [{ A1: 1234.5, B1: -0.5 }, `Nombres : 2  •  Somme : 1${group}234  •  Moyenne : 617`],
  ];
  for (const [numbers, line] of cases) assert.equal(statsLine(numbers), line);
});

test("chart rows: TOTAL in any case dropped, F else B, rows 2 to 20, labels cut to 18", () => {
  const values = { A1: "Titre", A2: "Courses & Alimentation", A3: "Sous-total", A4: "Loyer", A5: "Vide", A6: "Total général", A21: "Hors" };
  const numbers = { B1: 9, B2: 10, F2: 40, B3: 5, B4: -300, B6: 7, B21: 1 };
  assert.deepEqual(chartRows(values, numbers), [{ label: "Courses & Alimenta", amount: 40 }, { label: "Loyer", amount: -300 }]);
});

test("chart geometry: width, x and height for 1, 4 and 12 bars, negatives as positive bars", () => {
  const rows = (amounts) => amounts.map((amount, i) => ({ label: `L${i}`, amount }));
  const one = chartBars(rows([0.5]), 760);
  assert.deepEqual([one[0].width, one[0].x, one[0].height], [72, 60, 90]); // scale is at least 1
  const four = chartBars(rows([100, -50, 25, 0]), 760);
  assert.deepEqual(four.map((b) => [b.x, b.width, b.height, b.top]),
    [[60, 72, 180, 45], [156, 72, 90, 135], [252, 72, 45, 180], [348, 72, 0, BASELINE_Y]]);
  const twelve = chartBars(rows(Array.from({ length: 12 }, (_, i) => i + 1)), 760);
  assert.equal(twelve[0].width, 37); // floor(660 / 12) - 18
  assert.equal(twelve[11].x, 60 + 11 * 61);
  assert.equal(twelve[6].color, "#2563eb");
  assert.equal(twelve[11].height, 180);
});

test("models: five, in the selector's order, amounts stored as texts", () => {
  assert.deepEqual(SHEET_MODELS.map((m) => m.key), ["budget", "facture", "notes", "planning", "epargne"]);
  const budget = SHEET_MODELS[0].cells;
  assert.equal(budget.F5, "=SOMME(B5:E5)");
  assert.equal(budget.G4, '=SI(F4>250;"Attention";"Normal")');
  assert.equal(budget.E7, "=SOMME(E2:E5)");
  assert.equal(SHEET_MODELS[2].cells.C2, "15.5");
  assert.equal(SHEET_MODELS[4].cells.F3, '=SI(D3>=E3;"Atteint";"Sous objectif")');
  assert.equal(Object.keys(SHEET_MODELS[3].cells).length, 30);
  for (const model of SHEET_MODELS) for (const value of Object.values(model.cells)) assert.equal(typeof value, "string");
});
