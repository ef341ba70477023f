import { test } from "node:test";
import assert from "node:assert/strict";
import { JSDOM } from "jsdom";
import JSZip from "jszip";
import { collectBlocks } from "./blocks.js";
import { documentXml, exportRealDocx } from "./docx-export.js";
import { htmlToMarkdown } from "./markdown.js";
import { exportBaseName, normalizeLink, tableSize, textStats, textToParagraphs, titleFromFileName } from "./rules.js";
import { docxParagraphTexts, replaceInTextNodes } from "./text-edit.js";

const dom = new JSDOM("<!DOCTYPE html><body></body>");
/** @param {string} html */
function editorOf(html) {
  const editor = dom.window.document.createElement("div");
  editor.innerHTML = html;
  return editor;
}

test("export base names keep letters, blanks and Latin-1 accents", () => {
  const cases = [
    ["Rapport: 2026/Q1", "Rapport_ 2026_Q1"],
    ["  Élève àéïôù ÿ  ", "Élève àéïôù ÿ"],
    ["", "document"],
    ["   ", "document"],
    ["a€€b—c", "a_b_c"],
    ["note_v-2", "note_v-2"],
  ];
  for (const [title, base] of cases) assert.equal(exportBaseName(title), base, title);
});

test("Markdown of the editor's elements", () => {
  const cases = [
    ["<h1> Titre </h1><p>Un <b>gras</b> et <em>penché</em></p>", "# Titre\n\nUn **gras** et *penché*"],
    ["<h2>Deux</h2><h3>Trois</h3>", "## Deux\n\n### Trois"],
    ["<ol><li>un</li><li>deux</li></ol>", "- un\n- deux"],
    ["<p>ligne<br>suite</p>", "ligne\nsuite"],
    ["<p>a</p><hr><p>b</p>", "a\n\n---\n\nb"],
    ["<blockquote> cité </blockquote>", "> cité"],
    ["<p><u>sous</u> <s>barré</s> <strike>x</strike></p>", "<u>sous</u> ~~barré~~ ~~x~~"],
    ["<div>un</div><p></p><p></p><p>deux</p>", "un\n\ndeux"],
    ["<span>texte</span>", "texte"],
  ];
  for (const [html, markdown] of cases) assert.equal(htmlToMarkdown(editorOf(html)), markdown, html);
});

test("document.xml: lines, schema order, tables, lists, alignment and escaping", () => {
  const editor = editorOf([
    "<h2>Titre</h2>",
    '<p style="text-align: justify">A &amp; B <b><i><s><u><span style="color: rgb(255, 0, 16)">fmt</span></u></s></i></b></p>',
    '<p style="text-align: left">gauche</p><p style="text-align: center">c</p><p style="text-align: right">d</p>',
    "<p>saut<br>ligne \u000c\u0001x\uFFFF\uD800y</p>",
    "<ol><li>un</li><li>deux</li></ol><ul><li>puce</li></ul>",
    "<table><tbody><tr><th>Col</th><th></th></tr><tr><td>v</td><td>&lt;w&gt;</td></tr></tbody></table>",
    "<hr>",
  ].join(""));
  const xml = documentXml(editor);
  const lines = xml.split("\n");
  assert.equal(lines[0], '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>');
  assert.equal(lines[1], '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">');
  assert.equal(lines[2], "  <w:body>");
  assert.equal(lines.at(-3), '    <w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134"/></w:sectPr>');
  assert.equal(lines.at(-1), "</w:document>");
  assert.ok(!xml.endsWith("\n"));
  // The H2 is a bold run of 30 half-points.
  assert.ok(xml.includes('<w:p><w:pPr></w:pPr><w:r><w:rPr><w:b/><w:sz w:val="30"/><w:szCs w:val="30"/></w:rPr><w:t xml:space="preserve">Titre</w:t></w:r></w:p>'));
  // Run properties in schema order, the colour as six upper-case digits.
  assert.ok(xml.includes('<w:rPr><w:b/><w:i/><w:strike/><w:color w:val="FF0010"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:u w:val="single"/></w:rPr><w:t xml:space="preserve">fmt</w:t>'));
  assert.ok(xml.includes(">A &amp; B </w:t>"));
  assert.ok(xml.includes('<w:jc w:val="both"/>'));
  assert.ok(xml.includes('<w:jc w:val="center"/>') && xml.includes('<w:jc w:val="right"/>'));
  assert.ok(xml.includes('<w:p><w:pPr></w:pPr><w:r><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr><w:t xml:space="preserve">gauche</w:t>'));
  // Line break and the characters XML does not allow.
  assert.ok(xml.includes('saut</w:t></w:r><w:r><w:br/></w:r>'));
  assert.ok(xml.includes('>ligne xy</w:t>'));
  // List markers and numbering.
  assert.ok(xml.includes('<w:ind w:left="360"/></w:pPr><w:r><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr><w:t xml:space="preserve">2. </w:t>'));
  assert.ok(xml.includes('<w:t xml:space="preserve">• </w:t>'));
  // Table: borders, a grid column per column, shaded header cells with white bold text, empty cells.
  assert.ok(xml.includes('<w:tblGrid><w:gridCol w:w="4819"/><w:gridCol w:w="4819"/></w:tblGrid><w:tr>'));
  assert.ok(xml.includes('<w:tc><w:tcPr><w:shd w:val="clear" w:fill="1D4ED8"/></w:tcPr><w:p><w:r><w:rPr><w:b/><w:color w:val="FFFFFF"/><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr><w:t xml:space="preserve">Col</w:t></w:r></w:p></w:tc>'));
  assert.ok(xml.includes('<w:tcPr><w:shd w:val="clear" w:fill="1D4ED8"/></w:tcPr><w:p><w:r><w:t></w:t></w:r></w:p>'));
  assert.ok(xml.includes("&lt;w&gt;"));
  assert.ok(xml.includes('<w:pBdr><w:bottom w:val="single" w:sz="6" w:color="CBD5E1"/></w:pBdr>'));
});

test("an editor holding only an image gives one paragraph with an empty run", () => {
  const xml = documentXml(editorOf('<p><img src="data:image/png;base64,AAAA"></p>'));
  assert.equal(xml.split("\n")[3], "    <w:p><w:pPr></w:pPr><w:r><w:t></w:t></w:r></w:p>");
});

test("the package holds its four parts in order, stored, as a Word blob", async () => {
  const blob = await exportRealDocx(editorOf("<p>Bonjour</p>"), JSZip);
  assert.equal(blob.type, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const zip = await JSZip.loadAsync(bytes);
  const parts = Object.keys(zip.files).filter((name) => !zip.files[name].dir);
  assert.deepEqual(parts, ["[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels"]);
  // Every local file header says "stored" (method 0).
  const view = new DataView(bytes.buffer);
  for (let at = 0; at + 10 < bytes.length; at++) {
    if (view.getUint32(at, true) === 0x04034b50) assert.equal(view.getUint16(at + 8, true), 0);
  }
  const rels = await zip.file("_rels/.rels").async("string");
  assert.match(rels, /^<\?xml [^>]+\?><Relationships [^>]+><Relationship Id="rId1" [^>]+Target="word\/document.xml"\/><\/Relationships>$/);
  await assert.rejects(exportRealDocx(editorOf(""), undefined), /JSZip missing/);
});

test("blocks for the back end's save", () => {
  const font = "Georgia, serif";
  assert.deepEqual(collectBlocks(editorOf(
    '<div><h1>Titre</h1><p style="font-family: &quot;Open Sans&quot;, sans-serif">Texte</p><p>   </p></div><ul><li>un</li></ul><div>seul</div>',
  ), font), [
    { kind: "h1", text: "Titre", font: "Georgia" },
    { kind: "p", text: "Texte", font: "Open Sans" },
    { kind: "li", text: "un", font: "Georgia" },
    { kind: "p", text: "seul", font: "Georgia" },
  ]);
  assert.deepEqual(collectBlocks(editorOf("<table><tr><td>a</td><td>b</td></tr></table>"), ""), [
    { kind: "p", text: "ab", font: "" },
  ]);
});

test("replace all works per text node, never across formatting", () => {
  const editor = editorOf("<p>chat chat <b>ch</b>at chatchat</p>");
  dom.window.document.body.appendChild(editor);
  assert.equal(replaceInTextNodes(editor, "chat", "chien"), 4);
  assert.equal(editor.innerHTML, "<p>chien chien <b>ch</b>at chienchien</p>");
  assert.equal(replaceInTextNodes(editor, "", "x"), 0);
  assert.equal(replaceInTextNodes(editor, "aa", "a"), 0);
});

test("text import splits paragraphs at two or more line feeds only", () => {
  assert.equal(textToParagraphs("un\ndeux\n\n\ntrois <b>"), "<p>un<br>deux</p><p>trois &lt;b&gt;</p>");
  assert.equal(textToParagraphs("un\r\n\r\ndeux"), "<p>un\r<br>\r<br>deux</p>");
  assert.equal(titleFromFileName("notes.de.cours.md"), "notes.de.cours");
});

test("paragraph texts of a document.xml", () => {
  const xml = '<w:body><w:p><w:pPr/><w:r><w:t>Bon</w:t></w:r><w:r><w:tab/><w:t xml:space="preserve">jour &amp; </w:t></w:r></w:p><w:p/><w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:body>';
  assert.deepEqual(docxParagraphTexts(xml), ["Bonjour & ", "", "cell"]);
});

test("links, table sizes and statistics", () => {
  const links = [["exemple.fr", "https://exemple.fr"], ["MAILTO:a@b.fr", "MAILTO:a@b.fr"], [" HTTP://x.fr ", "HTTP://x.fr"], ["  ", ""], [null, ""]];
  for (const [typed, address] of links) assert.equal(normalizeLink(typed), address);
  assert.deepEqual(tableSize("50", "1"), { rows: 20, cols: 2 });
  assert.deepEqual(tableSize("abc", ""), { rows: 4, cols: 3 });
  assert.deepEqual(tableSize("5", "12"), { rows: 5, cols: 10 });
  assert.equal(textStats("").label, "0 mots • 0 car. • ~1 min");
  assert.equal(textStats("  un  deux\ntrois ").words, 3);
  assert.equal(textStats("mot ".repeat(401)).minutes, 3);
});
