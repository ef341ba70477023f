// The .docx package the page writes itself from the editor's DOM. Unlike the back end's writer it
// keeps the inline formatting: bold, italic, underline, strike-through, colours, sizes, alignment,
// lists and tables. Sizes are in half-points.

import { escapeText } from "./rules.js";

const ELEMENT = 1;
const TEXT = 3;
const DOCX_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const EMPTY_RUN = "<w:r><w:t></w:t></w:r>";
const BORDER = 'w:val="single" w:sz="4" w:color="CBD5E1"';
const HEADING_SIZES = { H1: 20, H2: 15, H3: 13 };
const ALIGNMENTS = { center: "center", right: "right", justify: "both" };

// Characters XML 1.0 does not allow (C0 controls but tab, line feed and carriage return, lone
// surrogates, U+FFFE and U+FFFF). One form feed pasted from another program would otherwise make
// document.xml ill-formed and the whole file unreadable.
const NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** @param {unknown} text */
function xmlText(text) {
  return escapeText(String(text ?? "").replace(NOT_XML, ""));
}

/**
 * @typedef {{bold?: boolean, italic?: boolean, underline?: boolean, strike?: boolean,
 *   size?: number, color?: string}} RunFormat
 */

/** A colour written as rgb(r, g, b) as six upper-case hexadecimal digits, else "". @param {string} css */
function hexColour(css) {
  const match = /^rgb\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\)$/i.exec(String(css ?? "").trim());
  if (!match) return "";
  return match.slice(1, 4).map((part) => Math.min(255, Number(part)).toString(16).padStart(2, "0")).join("").toUpperCase();
}

/**
 * The run properties, in the order the schema requires (b, i, strike, color, sz, szCs, u): strict
 * readers refuse or repair packages whose properties are out of order.
 * @param {RunFormat} format
 */
function runProperties(format) {
  let props = "";
  if (format.bold) props += "<w:b/>";
  if (format.italic) props += "<w:i/>";
  if (format.strike) props += "<w:strike/>";
  if (format.color) props += `<w:color w:val="${format.color}"/>`;
  if (format.size) props += `<w:sz w:val="${format.size * 2}"/><w:szCs w:val="${format.size * 2}"/>`;
  if (format.underline) props += '<w:u w:val="single"/>';
  return props ? `<w:rPr>${props}</w:rPr>` : "";
}

/** The runs of an element's descendants with the format they inherit. @param {Node} node @param {RunFormat} format */
function runs(node, format) {
  let out = "";
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === TEXT) {
      const text = child.nodeValue ?? "";
      if (text) out += `<w:r>${runProperties(format)}<w:t xml:space="preserve">${xmlText(text)}</w:t></w:r>`;
      continue;
    }
    if (child.nodeType !== ELEMENT) continue;
    const element = /** @type {HTMLElement} */ (child);
    const tag = element.tagName.toUpperCase();
    if (tag === "BR") {
      out += "<w:r><w:br/></w:r>";
      continue;
    }
    const inner = { ...format };
    if (tag === "B" || tag === "STRONG") inner.bold = true;
    if (tag === "I" || tag === "EM") inner.italic = true;
    if (tag === "U") inner.underline = true;
    if (tag === "S" || tag === "STRIKE" || tag === "DEL") inner.strike = true;
    const colour = hexColour(element.style?.color ?? "");
    if (colour) inner.color = colour;
    out += runs(element, inner);
  }
  return out;
}

/** @param {HTMLElement} table */
function tableXml(table) {
  const rows = Array.from(table.querySelectorAll("tr"));
  const columns = Math.max(1, ...rows.map((row) => Array.from(row.children).filter(isCell).length));
  const cellWidth = Math.floor(9638 / columns);
  const grid = `<w:tblGrid>${`<w:gridCol w:w="${cellWidth}"/>`.repeat(columns)}</w:tblGrid>`;
  const rowsXml = rows.map((row) => {
    const cells = Array.from(row.children).filter(isCell).map((cell) => {
      const header = cell.tagName.toUpperCase() === "TH";
      const shading = header ? '<w:shd w:val="clear" w:fill="1D4ED8"/>' : "";
      const format = header ? { bold: true, color: "FFFFFF", size: 11 } : { size: 11 };
      const cellRuns = runs(cell, format) || EMPTY_RUN;
      return `<w:tc><w:tcPr>${shading}</w:tcPr><w:p>${cellRuns}</w:p></w:tc>`;
    });
    return `<w:tr>${cells.join("")}</w:tr>`;
  });
  const borders = ["top", "left", "bottom", "right", "insideH", "insideV"].map((side) => `<w:${side} ${BORDER}/>`).join("");
  return `<w:tbl><w:tblPr><w:tblBorders>${borders}</w:tblBorders></w:tblPr>${grid}${rowsXml.join("")}</w:tbl>`;
}

/** @param {Element} element */
function isCell(element) {
  const tag = element.tagName.toUpperCase();
  return tag === "TD" || tag === "TH";
}

/** @param {HTMLElement} list */
function listXml(list) {
  const ordered = list.tagName.toUpperCase() === "OL";
  const items = Array.from(list.children).filter((child) => child.tagName.toUpperCase() === "LI");
  return items.map((item, index) => {
    const marker = ordered ? `${index + 1}. ` : "• ";
    const markerRun = `<w:r><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr><w:t xml:space="preserve">${marker}</w:t></w:r>`;
    return `<w:p><w:pPr><w:ind w:left="360"/></w:pPr>${markerRun}${runs(item, { size: 11 })}</w:p>`;
  }).join("\n    ");
}

/** @param {HTMLElement} element */
function blockXml(element) {
  const tag = element.tagName.toUpperCase();
  if (tag === "TABLE") return tableXml(element);
  if (tag === "UL" || tag === "OL") return listXml(element);
  if (tag === "HR") return '<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:color="CBD5E1"/></w:pBdr></w:pPr></w:p>';
  const align = ALIGNMENTS[/** @type {keyof typeof ALIGNMENTS} */ (String(element.style?.textAlign ?? "").toLowerCase())];
  const jc = align ? `<w:jc w:val="${align}"/>` : "";
  const size = HEADING_SIZES[/** @type {keyof typeof HEADING_SIZES} */ (tag)] ?? 11;
  const bold = tag in HEADING_SIZES;
  return `<w:p><w:pPr>${jc}</w:pPr>${runs(element, { bold, size }) || EMPTY_RUN}</w:p>`;
}

/** The text of word/document.xml for an editor element (A4 page, 2 cm margins). @param {Node} editor */
function documentXml(editor) {
  const paragraphs = [];
  for (const child of Array.from(editor.childNodes)) {
    if (child.nodeType === TEXT) {
      const text = child.nodeValue ?? "";
      if (text.trim()) paragraphs.push(`<w:p><w:r><w:t xml:space="preserve">${xmlText(text)}</w:t></w:r></w:p>`);
    } else if (child.nodeType === ELEMENT) {
      paragraphs.push(blockXml(/** @type {HTMLElement} */ (child)));
    }
  }
  return [
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
    '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">',
    "  <w:body>",
    `    ${paragraphs.join("\n    ")}`,
    '    <w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134"/></w:sectPr>',
    "  </w:body>",
    "</w:document>",
  ].join("\n");
}

const DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>';
const RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships";

/**
 * The .docx package of an editor as a Blob. JSZip is given by the caller (the page's global).
 * @param {Node} editor @param {any} JSZip
 * @returns {Promise<Blob>}
 */
async function exportRealDocx(editor, JSZip) {
  if (!JSZip) throw new Error("JSZip missing");
  const zip = new JSZip();
  zip.file("[Content_Types].xml", `${DECLARATION}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`);
  zip.file("_rels/.rels", `${DECLARATION}<Relationships xmlns="${RELS_NS}"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>`);
  zip.file("word/document.xml", documentXml(editor));
  zip.file("word/_rels/document.xml.rels", `${DECLARATION}<Relationships xmlns="${RELS_NS}"></Relationships>`);
  return zip.generateAsync({ type: "blob", mimeType: DOCX_TYPE });
}

export { DOCX_TYPE, documentXml, exportRealDocx, hexColour };
