import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import {
  columnLetters, compareVersions, csvDocument, docxDocumentXml, exportRows, groupRowsFromTextContent, isDocxHeading, pagePlainText,
  parsePageRange, pptxPackage, pptxPictureFit, preflightLines, toRtfUnicode, txtDocument, xlsxNumber, xlsxSheetXml, xmlEscape,
} from "./writers.js";

const JSZip = createRequire(import.meta.url)("jszip");
const run = (str, x, y) => ({ str, transform: [12, 0, 0, 12, x, y] });

test("page ranges: singles, ranges in either order, open ends, duplicates and junk", () => {
  const cases = [
    ["1-3, 5", 6, [0, 1, 2, 4]], ["3-1, 5, 5, 99", 6, [0, 1, 2, 4]], ["0", 6, []], ["", 6, []], ["-2", 6, [0, 1]],
    ["4-", 6, [3, 4, 5]], ["x-2", 6, [0, 1]], ["abc, 2", 6, [1]], ["2.5, 7-9", 6, []], [" 6 ,, 1 ", 6, [0, 5]], ["5-8", 6, [4, 5]],
  ];
  for (const [text, count, expected] of cases) assert.deepEqual(parsePageRange(text, count), expected, text);
});

test("RTF text: braces, backslash, newline, accents, the euro sign and CJK as signed 16-bit values", () => {
  const cases = [
    ["a{b}c\\d", "a\\{b\\}c\\\\d"], ["un\ndeux", "un\\par\ndeux"], ["été", "\\u233?t\\u233?"], ["€", "\\u8364?"],
    ["語", "\\u-30050?"], ["漢", "\\u28450?"], ["😀", "\\u-10179?\\u-8704?"], ["plain", "plain"],
  ];
  for (const [input, expected] of cases) assert.equal(toRtfUnicode(input), expected, input);
});

test("XLSX cells: numbers with a decimal comma and grouping blanks, text for anything else", () => {
  const cases = [
    ["1 234,50", "1234.50"], ["1\u202F234", "1234"], ["1\u00A0000,5", "1000.5"], ["-12", "-12"], [" 42 ", "42"],
    ["12a", null], ["1,2,3", null], ["1.", null], ["", null], ["-", null], ["1e5", null],
  ];
  for (const [input, expected] of cases) assert.equal(xlsxNumber(input), expected, JSON.stringify(input));
  const xml = xlsxSheetXml([["Libellé", "1 234,50"], ["a<b & \"c\" 'd'\u0001"]]);
  assert.match(xml, /<c r="A1" t="inlineStr"><is><t xml:space="preserve">Libellé<\/t><\/is><\/c><c r="B1" t="n"><v>1234.50<\/v><\/c>/);
  assert.match(xml, /a&lt;b &amp; &quot;c&quot; &apos;d&apos;<\/t>/);
  assert.match(xlsxSheetXml([]), /\(Page sans texte détecté — essayez l’OCR local\)/);
  assert.deepEqual([0, 25, 26, 27, 701, 702].map(columnLetters), ["A", "Z", "AA", "AB", "ZZ", "AAA"]);
  assert.equal(xmlEscape("ok\tline\nend\r\u000B\u001F"), "ok\tline\nend\r");
});

test("DOCX headings, tables of consecutive multi-cell rows and clean XML", () => {
  const cases = [
    ["ARTICLE premier", true], ["article 3 : objet", true], ["Chapitre 2", true], ["1. Objet", true], ["2) Durée", true],
    ["CONDITIONS GÉNÉRALES", true], ["A".repeat(72), true], ["A".repeat(73), false], ["12 mois", false], ["Un texte", false], ["   ", false],
  ];
  for (const [text, expected] of cases) assert.equal(isDocxHeading(text), expected, text);
  const xml = docxDocumentXml([
    { rows: [["Nom", "Prix"], ["Pain", "2"], ["TOTAL"], ["x\u0007y & z"]], textItems: ["Note"], ocrText: "" },
    { rows: [], textItems: [], ocrText: "" },
  ]);
  assert.equal((xml.match(/<w:tbl>/g) ?? []).length, 1);
  assert.equal((xml.match(/<w:tr>/g) ?? []).length, 2);
  assert.match(xml, /<w:b\/><w:sz w:val="26"\/><\/w:rPr><w:t xml:space="preserve">TOTAL/);
  assert.match(xml, /xy &amp; z/);
  assert.equal((xml.match(/w:type="page"/g) ?? []).length, 1);
  assert.match(xml, /<w:pgSz w:w="11906" w:h="16838"\/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134"/);
});

test("rows from a text-content object: 6 pt baselines, top first, left to right, blank runs dropped", () => {
  const rows = groupRowsFromTextContent({ items: [
    run("droite", 300, 700.5), run(" gauche ", 50, 702), run("  ", 10, 702), run("bas", 50, 100), run("milieu", 50, 401), run("même", 200, 400),
  ] });
  assert.deepEqual(rows, [["gauche", "droite"], ["milieu", "même"], ["bas"]]);
  assert.deepEqual(groupRowsFromTextContent({ items: [] }), []);
});

test("plain text, TXT and CSV bytes", () => {
  const pages = [
    { rows: [["a", "b"], ["c"]], ocrText: "ignored", textItems: ["note"] },
    { rows: [], ocrText: "  ligne ocr\n\nautre ", textItems: [] },
    { rows: [], ocrText: "", textItems: [] },
  ];
  assert.equal(pagePlainText(pages[0]), "a b\nc\nnote");
  assert.equal(pagePlainText(pages[1]), "ligne ocr\n\nautre");
  assert.deepEqual(exportRows(pages[1]), [["ligne ocr"], ["autre"]]);
  assert.equal(txtDocument(pages), "--- Page 1 ---\na b\nc\nnote\n\n--- Page 2 ---\nligne ocr\n\nautre\n\n--- Page 3 ---");
  assert.equal(txtDocument([{ rows: [], ocrText: "", textItems: [] }]), "--- Page 1 ---");
  assert.equal(txtDocument([]), "(Aucun texte détecté)");
  const csv = csvDocument([{ rows: [['dit "oui"', "x;y"]], ocrText: "", textItems: [] }, { rows: [], ocrText: "", textItems: ["t"] }]);
  assert.equal(csv, '\uFEFF"--- Page 1 ---"\r\n"dit ""oui""";"x;y"\r\n\r\n"--- Page 2 ---"\r\n"t"\r\n');
});

test("PPTX picture fit and package parts", async () => {
  assert.deepEqual(pptxPictureFit(16 / 9), { x: 0, y: 0, w: 12192000, h: 6858000 });
  assert.deepEqual(pptxPictureFit(3), { x: 0, y: 1397000, w: 12192000, h: 4064000 });
  assert.deepEqual(pptxPictureFit(595 / 842), { x: 3672895, y: 0, w: 4846211, h: 6858000 });
  const zip = pptxPackage(JSZip, [{ bytes: new Uint8Array([0xff, 0xd8]), width: 100, height: 200 }]);
  const names = Object.keys(zip.files).filter((n) => !n.endsWith("/")).sort();
  assert.ok(["ppt/slides/slide1.xml", "ppt/media/slide1.jpg", "ppt/slideMasters/slideMaster1.xml", "ppt/theme/theme1.xml",
    "ppt/slideLayouts/slideLayout1.xml", "ppt/presentation.xml"].every((n) => names.includes(n)), names.join());
  const slide = await zip.file("ppt/slides/slide1.xml").async("string");
  assert.match(slide, /<p:cNvPr id="2" name="Page 1"\/>/);
  const presentation = await zip.file("ppt/presentation.xml").async("string");
  assert.match(presentation, /<p:sldId id="256" r:id="rId1"\/>/);
});

test("preflight lines: formats compared in rounded millimetres", () => {
  const base = { sourceBytes: 10240, formFields: 2, formItems: 1, links: 3, attachments: 1, blackouts: 0, flatten: true, sanitized: false, cropMarks: false };
  const lines = preflightLines({ ...base, pages: [{ blank: true, chars: 0 }, { blank: false, wMm: 210.01, hMm: 296.9, chars: 40 }] });
  assert.deepEqual(lines, [
    "📄 Pages : 2 (10 Ko source)", "📐 Formats : 210×297 mm (A4)", "✓ Format de page homogène", "🔤 Texte natif : 40 caractères • ✓ Consultable",
    "⌨ Formulaires AcroForm : 2 détecté(s) + 1 créé(s)", "🔗 Liens : 3 • 📎 Pièces jointes : 1", "■ Biffures : 0", "🧹 Métadonnées : Conservées / éditables",
    "🖨 Traits de coupe : Désactivés",
  ]);
  const mixed = preflightLines({ ...base, blackouts: 2, flatten: false, sanitized: true, cropMarks: true,
    pages: [{ blank: false, wMm: 215.9, hMm: 279.4, chars: 3 }, { blank: false, wMm: 210, hMm: 297, chars: 0, ocr: true }] });
  assert.equal(mixed[1], "📐 Formats : 216×279 mm, 210×297 mm");
  assert.equal(mixed[2], "⚠ Formats hétérogènes (utilisez A4 dans le ruban pour uniformiser)");
  assert.equal(mixed[3], "🔤 Texte natif : 3 caractères • ⚠ 1 page(s) scannée(s) sans texte (lancez OCR)");
  assert.deepEqual(mixed.slice(6), ["■ Biffures : 2 (⚠ Activez aplatissement !)", "🧹 Métadonnées : ✓ Assainies (0 trace)", "🖨 Traits de coupe : ✓ Activés"]);
});

test("comparison texts: changed pages with removed and added words, or no difference", () => {
  assert.deepEqual(compareVersions(["a  b"], ["a b"], "v2.pdf").map((l) => l.text), [
    "v1 (1 p.) vs v2.pdf (1 p.)", "✓ Aucune différence textuelle détectée entre les deux PDF."]);
  const lines = compareVersions(["le chat dort", "même"], ["le chien dort", "même", "nouvelle page"], "<b>v2</b>.pdf");
  assert.deepEqual(lines, [
    { text: "v1 (2 p.) vs <b>v2</b>.pdf (3 p.)", tone: "" }, { text: "Page 1 modifiée", tone: "" }, { text: "− chat", tone: "del" },
    { text: "+ chien", tone: "add" }, { text: "Page 3 modifiée", tone: "" }, { text: "+ nouvelle page", tone: "add" },
  ]);
  const many = compareVersions([Array.from({ length: 30 }, (_, i) => `w${i}`).join(" ")], [""], "x");
  assert.equal(many[2].text.split(" ").length, 19, "at most 18 words");
});
