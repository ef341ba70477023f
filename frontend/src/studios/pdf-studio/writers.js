// The document's text and the writers of the other export formats: rows of text per page, TXT,
// CSV, XLSX, DOCX, RTF, HTML and PPTX packages, page ranges, the comparison of two versions and the
// preflight report. Nothing here touches the page; the packages are built with the JSZip class
// given by the caller, so the writers also run in node.

/** A source page's text runs grouped into rows by their baseline rounded to 6 pt, top first. */
export function groupRowsFromTextContent(content) {
  /** @type {Map<number, {x: number, text: string}[]>} */
  const rows = new Map();
  for (const run of content?.items ?? []) {
    const text = String(run.str ?? "").trim();
    if (!text) continue;
    const key = Math.round(run.transform[5] / 6) * 6;
    if (!rows.has(key)) rows.set(key, []);
    rows.get(key).push({ x: run.transform[4], text });
  }
  return [...rows.entries()].sort((a, b) => b[0] - a[0]).map(([, runs]) => runs.sort((a, b) => a.x - b.x).map((r) => r.text));
}

const ocrLines = (ocrText) => String(ocrText ?? "").split("\n").map((l) => l.trim()).filter(Boolean);

/**
 * The rows a text export writes for one page: `rows` are the source rows (or, for a blank page, the
 * OCR lines as one row), then one single-cell row per text item.
 * @param {{rows: string[][], ocrText?: string, textItems: string[]}} page
 */
export function exportRows(page) {
  const rows = page.rows.length ? page.rows : ocrLines(page.ocrText).map((line) => [line]);
  return [...rows, ...page.textItems.map((t) => [t])];
}

/** The plain text of a page: its rows (or its OCR text), then the texts of its text items. */
export function pagePlainText(page) {
  const body = page.rows.length ? page.rows.map((r) => r.join(" ")).join("\n") : String(page.ocrText ?? "").trim();
  return [body, page.textItems.join("\n")].filter(Boolean).join("\n");
}

export function txtDocument(pages) {
  const text = pages.map((p, i) => `--- Page ${i + 1} ---\n${pagePlainText(p)}`).join("\n\n").trim();
  return text || "(Aucun texte détecté)";
}

const csvCell = (text) => `"${String(text).replace(/"/g, '""')}"`;

export function csvDocument(pages) {
  const lines = [];
  pages.forEach((page, i) => {
    if (i > 0) lines.push("");
    lines.push(csvCell(`--- Page ${i + 1} ---`));
    for (const row of exportRows(page)) lines.push(row.map(csvCell).join(";"));
  });
  return `\uFEFF${lines.map((l) => `${l}\r\n`).join("")}`;
}

/** XML text: control characters other than tab, LF and CR removed, & < > " ' escaped. */
export function xmlEscape(text) {
  return String(text)
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g, "")
    .replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;").replace(/'/g, "&apos;");
}

/** Spreadsheet column letters of a 0-based index: A … Z, AA, AB … */
export function columnLetters(index) {
  let n = index + 1;
  let out = "";
  while (n > 0) {
    const r = (n - 1) % 26;
    out = String.fromCharCode(65 + r) + out;
    n = Math.floor((n - 1) / 26);
  }
  return out;
}

/** A cell as a number (its normalized text) or null: blanks removed, the first comma a point. */
export function xlsxNumber(text) {
  const normal = String(text).trim().replace(/\s/g, "").replace(",", ".");
  return /^-?\d+(\.\d+)?$/.test(normal) && Number.isFinite(Number(normal)) ? normal : null;
}

const XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
const OFFICE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
const CT_DEFAULTS = '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>';

const relsPart = (rels) => `${XML_HEAD}<Relationships xmlns="${REL_NS}">${rels.map(([id, type, target]) =>
  `<Relationship Id="${id}" Type="${OFFICE_REL}/${type}" Target="${target}"/>`).join("")}</Relationships>`;

export const EMPTY_SHEET_TEXT = "(Page sans texte détecté — essayez l’OCR local)";

export function xlsxSheetXml(rows) {
  const body = (rows.length ? rows : [[EMPTY_SHEET_TEXT]]).map((row, r) => `<row r="${r + 1}">${row.map((cell, c) => {
    const ref = `${columnLetters(c)}${r + 1}`;
    const num = xlsxNumber(cell);
    return num !== null ? `<c r="${ref}" t="n"><v>${num}</v></c>`
      : `<c r="${ref}" t="inlineStr"><is><t xml:space="preserve">${xmlEscape(cell)}</t></is></c>`;
  }).join("")}</row>`).join("");
  return `${XML_HEAD}<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>${body}</sheetData></worksheet>`;
}

/** The workbook: one sheet per page. */
export function xlsxPackage(JSZip, pages) {
  const zip = new JSZip();
  const n = pages.length;
  const ids = pages.map((_, i) => i + 1);
  zip.file("[Content_Types].xml", `${XML_HEAD}<Types xmlns="${CT_NS}">${CT_DEFAULTS}<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>${
    ids.map((i) => `<Override PartName="/xl/worksheets/sheet${i}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>`).join("")}</Types>`);
  zip.file("_rels/.rels", relsPart([["rId1", "officeDocument", "xl/workbook.xml"]]));
  zip.file("xl/workbook.xml", `${XML_HEAD}<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="${OFFICE_REL}"><sheets>${
    ids.map((i) => `<sheet name="Page ${i}" sheetId="${i}" r:id="rId${i}"/>`).join("")}</sheets></workbook>`);
  zip.file("xl/_rels/workbook.xml.rels", relsPart(ids.map((i) => [`rId${i}`, "worksheet", `worksheets/sheet${i}.xml`])));
  for (let i = 0; i < n; i += 1) zip.file(`xl/worksheets/sheet${i + 1}.xml`, xlsxSheetXml(exportRows(pages[i])));
  return zip;
}

/** Whether a single-cell line becomes a DOCX heading. */
export function isDocxHeading(text) {
  const t = String(text).trim();
  if (t.length < 1 || t.length > 72) return false;
  return t === t.toUpperCase() || /^\d+[.)]\s/.test(t) || /^(chapitre|article|titre)/i.test(t);
}

const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const wRun = (text, bold) => `<w:r>${bold ? '<w:rPr><w:b/><w:sz w:val="26"/></w:rPr>' : ""}<w:t xml:space="preserve">${xmlEscape(text)}</w:t></w:r>`;
const wPara = (text, bold = false) => `<w:p>${wRun(text, bold)}</w:p>`;
const TABLE_BORDERS = `<w:tblBorders>${["top", "left", "bottom", "right"].map((s) => `<w:${s} w:val="single" w:sz="4" w:space="0" w:color="CBD5E1"/>`).join("")}${
  ["insideH", "insideV"].map((s) => `<w:${s} w:val="single" w:sz="4" w:space="0" w:color="E2E8F0"/>`).join("")}</w:tblBorders>`;

function wTable(rows) {
  const cols = Math.max(...rows.map((r) => r.length));
  return `<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/>${TABLE_BORDERS}</w:tblPr><w:tblGrid>${"<w:gridCol/>".repeat(cols)}</w:tblGrid>${
    rows.map((row) => `<w:tr>${Array.from({ length: cols }, (_, c) => `<w:tc>${wPara(row[c] ?? "")}</w:tc>`).join("")}</w:tr>`).join("")}</w:tbl>`;
}

export function docxDocumentXml(pages) {
  const parts = [];
  pages.forEach((page, i) => {
    if (i > 0) parts.push('<w:p><w:r><w:br w:type="page"/></w:r></w:p>');
    const rows = exportRows(page);
    for (let r = 0; r < rows.length;) {
      if (rows[r].length >= 2) {
        const group = [];
        while (r < rows.length && rows[r].length >= 2) group.push(rows[r++]);
        parts.push(wTable(group));
      } else {
        parts.push(wPara(rows[r][0] ?? "", isDocxHeading(rows[r][0] ?? "")));
        r += 1;
      }
    }
  });
  return `${XML_HEAD}<w:document xmlns:w="${W_NS}"><w:body>${parts.join("")}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="0" w:footer="0" w:gutter="0"/></w:sectPr></w:body></w:document>`;
}

export function docxPackage(JSZip, pages) {
  const zip = new JSZip();
  zip.file("[Content_Types].xml", `${XML_HEAD}<Types xmlns="${CT_NS}">${CT_DEFAULTS}<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`);
  zip.file("_rels/.rels", relsPart([["rId1", "officeDocument", "word/document.xml"]]));
  zip.file("word/document.xml", docxDocumentXml(pages));
  return zip;
}

/** RTF text: \ { } escaped, newlines as \par, every non-ASCII character as a signed 16-bit \u. */
export function toRtfUnicode(text) {
  let out = "";
  for (const ch of String(text)) {
    const code = ch.codePointAt(0) ?? 0;
    if (ch === "\\" || ch === "{" || ch === "}") out += `\\${ch}`;
    else if (ch === "\n") out += "\\par\n";
    else if (code < 128) out += ch;
    else {
      // Characters beyond the 16-bit range are written as their two UTF-16 halves.
      for (let i = 0; i < ch.length; i += 1) {
        const unit = ch.charCodeAt(i);
        out += `\\u${unit >= 32768 ? unit - 65536 : unit}?`;
      }
    }
  }
  return out;
}

export function rtfDocument(pages) {
  const body = pages.map((p, i) => `{\\b Page ${i + 1}}\\par\n${toRtfUnicode(pagePlainText(p))}\\par\\page\n`).join("");
  return `{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs22\n${body}}`;
}

const htmlEscape = (text) => String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

export function htmlDocument(pages, baseName) {
  const sections = pages.map((p, i) => {
    const lines = pagePlainText(p).split("\n").filter((l) => l !== "");
    return `<section style="page-break-after:always;margin-bottom:24px"><h2 style="font-size:13pt;color:#334155">Page ${i + 1}</h2>${
      lines.map((l) => `<p style="margin:4px 0">${htmlEscape(l)}</p>`).join("")}</section>`;
  }).join("\n");
  return `<!DOCTYPE html>\n<html lang="fr"><head><meta charset="UTF-8"><title>${htmlEscape(baseName)}</title></head>
<body style="font-family:Calibri, Arial, sans-serif;line-height:1.5;max-width:820px;margin:24px auto;color:#111827">
${sections}
</body></html>`;
}

export const SLIDE_EMU = Object.freeze({ w: 12192000, h: 6858000 });

/** The picture of a page of aspect `ratio` (width ÷ height) on the slide: fitted and centred. */
export function pptxPictureFit(ratio) {
  let w = SLIDE_EMU.w;
  let h = Math.round(w / ratio);
  if (h > SLIDE_EMU.h) {
    h = SLIDE_EMU.h;
    w = Math.round(h * ratio);
  }
  return { x: Math.round((SLIDE_EMU.w - w) / 2), y: Math.round((SLIDE_EMU.h - h) / 2), w, h };
}

const P_NS = "http://schemas.openxmlformats.org/presentationml/2006/main";
const A_NS = "http://schemas.openxmlformats.org/drawingml/2006/main";
const EMPTY_TREE = '<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld>';

function slideXml(n, fit) {
  return `${XML_HEAD}<p:sld xmlns:a="${A_NS}" xmlns:r="${OFFICE_REL}" xmlns:p="${P_NS}"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>` +
    `<p:pic><p:nvPicPr><p:cNvPr id="2" name="Page ${n}"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>` +
    `<p:spPr><a:xfrm><a:off x="${fit.x}" y="${fit.y}"/><a:ext cx="${fit.w}" cy="${fit.h}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree></p:cSld></p:sld>`;
}

// Strict readers refuse a presentation without a slide master, a layout and a theme, so the
// package carries minimal ones beside the picture slides.
const MASTER_XML = `${XML_HEAD}<p:sldMaster xmlns:a="${A_NS}" xmlns:r="${OFFICE_REL}" xmlns:p="${P_NS}">${EMPTY_TREE}<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>`;
const LAYOUT_XML = `${XML_HEAD}<p:sldLayout xmlns:a="${A_NS}" xmlns:r="${OFFICE_REL}" xmlns:p="${P_NS}" type="blank" preserve="1">${EMPTY_TREE}<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>`;
const COLORS = [["dk1", "000000"], ["lt1", "FFFFFF"], ["dk2", "1F2937"], ["lt2", "F3F4F6"], ["accent1", "2563EB"], ["accent2", "10B981"],
  ["accent3", "F59E0B"], ["accent4", "EF4444"], ["accent5", "8B5CF6"], ["accent6", "06B6D4"], ["hlink", "1D4ED8"], ["folHlink", "7C3AED"]];
const FILL = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>';
const LINE = `<a:ln w="9525">${FILL}</a:ln>`;
const THEME_XML = `${XML_HEAD}<a:theme xmlns:a="${A_NS}" name="Studio"><a:themeElements><a:clrScheme name="Studio">${
  COLORS.map(([k, v]) => `<a:${k}><a:srgbClr val="${v}"/></a:${k}>`).join("")}</a:clrScheme><a:fontScheme name="Studio"><a:majorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>` +
  `<a:fmtScheme name="Studio"><a:fillStyleLst>${FILL.repeat(3)}</a:fillStyleLst><a:lnStyleLst>${LINE.repeat(3)}</a:lnStyleLst><a:effectStyleLst>${"<a:effectStyle><a:effectLst/></a:effectStyle>".repeat(3)}</a:effectStyleLst><a:bgFillStyleLst>${FILL.repeat(3)}</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>`;

/**
 * The presentation: one picture slide per page. `images` are {bytes, width, height} of JPEG pictures.
 */
export function pptxPackage(JSZip, images) {
  const zip = new JSZip();
  const ids = images.map((_, i) => i + 1);
  const ct = (part, type) => `<Override PartName="${part}" ContentType="application/vnd.openxmlformats-officedocument.${type}"/>`;
  zip.file("[Content_Types].xml", `${XML_HEAD}<Types xmlns="${CT_NS}">${CT_DEFAULTS}<Default Extension="jpg" ContentType="image/jpeg"/>${
    ct("/ppt/presentation.xml", "presentationml.presentation.main+xml")}${ct("/ppt/slideMasters/slideMaster1.xml", "presentationml.slideMaster+xml")}${
    ct("/ppt/slideLayouts/slideLayout1.xml", "presentationml.slideLayout+xml")}${ct("/ppt/theme/theme1.xml", "theme+xml")}${
    ids.map((i) => ct(`/ppt/slides/slide${i}.xml`, "presentationml.slide+xml")).join("")}</Types>`);
  zip.file("_rels/.rels", relsPart([["rId1", "officeDocument", "ppt/presentation.xml"]]));
  const masterRel = `rId${ids.length + 1}`;
  zip.file("ppt/presentation.xml", `${XML_HEAD}<p:presentation xmlns:a="${A_NS}" xmlns:r="${OFFICE_REL}" xmlns:p="${P_NS}"><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="${masterRel}"/></p:sldMasterIdLst><p:sldIdLst>${
    ids.map((i) => `<p:sldId id="${255 + i}" r:id="rId${i}"/>`).join("")}</p:sldIdLst><p:sldSz cx="${SLIDE_EMU.w}" cy="${SLIDE_EMU.h}"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>`);
  zip.file("ppt/_rels/presentation.xml.rels", relsPart([
    ...ids.map((i) => [`rId${i}`, "slide", `slides/slide${i}.xml`]),
    [masterRel, "slideMaster", "slideMasters/slideMaster1.xml"],
  ]));
  zip.file("ppt/slideMasters/slideMaster1.xml", MASTER_XML);
  zip.file("ppt/slideMasters/_rels/slideMaster1.xml.rels", relsPart([["rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"], ["rId2", "theme", "../theme/theme1.xml"]]));
  zip.file("ppt/slideLayouts/slideLayout1.xml", LAYOUT_XML);
  zip.file("ppt/slideLayouts/_rels/slideLayout1.xml.rels", relsPart([["rId1", "slideMaster", "../slideMasters/slideMaster1.xml"]]));
  zip.file("ppt/theme/theme1.xml", THEME_XML);
  images.forEach((img, i) => {
    const n = i + 1;
    zip.file(`ppt/media/slide${n}.jpg`, img.bytes);
    zip.file(`ppt/slides/slide${n}.xml`, slideXml(n, pptxPictureFit(img.width / img.height)));
    zip.file(`ppt/slides/_rels/slide${n}.xml.rels`, relsPart([["rId1", "image", `../media/slide${n}.jpg`], ["rId2", "slideLayout", "../slideLayouts/slideLayout1.xml"]]));
  });
  return zip;
}

/** Page indices (0-based, ascending, unique) of a range text such as "1-3, 5" in a document of N pages. */
export function parsePageRange(text, count) {
  const chosen = new Set();
  for (const raw of String(text ?? "").split(",")) {
    const part = raw.trim();
    if (!part) continue;
    if (part.includes("-")) {
      const [a, b] = part.split("-", 2).map((s) => Number.parseInt(s.trim(), 10));
      const start = Number.isFinite(a) ? a : 1;
      const end = Number.isFinite(b) ? b : count;
      for (let n = Math.min(start, end); n <= Math.max(start, end); n += 1) if (n >= 1 && n <= count) chosen.add(n - 1);
    } else {
      const n = Number(part);
      if (Number.isInteger(n) && n >= 1 && n <= count) chosen.add(n - 1);
    }
  }
  return [...chosen].sort((a, b) => a - b);
}

const collapse = (text) => String(text).replace(/\s+/g, " ").trim();

/**
 * The comparison of two versions, as lines {text, tone} ("", "del", "add"). `mine` and `theirs`
 * are the texts of each page.
 */
export function compareVersions(mine, theirs, fileName) {
  const lines = [{ text: `v1 (${mine.length} p.) vs ${fileName} (${theirs.length} p.)`, tone: "" }];
  let changed = 0;
  for (let i = 0; i < Math.max(mine.length, theirs.length); i += 1) {
    const a = collapse(mine[i] ?? "");
    const b = collapse(theirs[i] ?? "");
    if (a === b) continue;
    changed += 1;
    const wa = new Set(a.split(" ").filter(Boolean));
    const wb = new Set(b.split(" ").filter(Boolean));
    const removed = [...wa].filter((w) => !wb.has(w)).slice(0, 18);
    const added = [...wb].filter((w) => !wa.has(w)).slice(0, 18);
    lines.push({ text: `Page ${i + 1} modifiée`, tone: "" });
    if (removed.length) lines.push({ text: `− ${removed.join(" ")}`, tone: "del" });
    if (added.length) lines.push({ text: `+ ${added.join(" ")}`, tone: "add" });
  }
  if (!changed) lines.push({ text: "✓ Aucune différence textuelle détectée entre les deux PDF.", tone: "" });
  return lines;
}

/** The format label of a page in the preflight: "210×297 mm (A4)" for blank pages. */
export function preflightFormat(page) {
  return page.blank ? "210×297 mm (A4)" : `${Math.round(page.wMm)}×${Math.round(page.hMm)} mm`;
}

/**
 * The nine preflight lines. Formats are compared in rounded millimetres, so a blank A4 page and an
 * A4 source page are one format.
 */
export function preflightLines(info) {
  const sizes = new Map();
  for (const page of info.pages) {
    const key = page.blank ? "210×297" : `${Math.round(page.wMm)}×${Math.round(page.hMm)}`;
    if (!sizes.has(key)) sizes.set(key, preflightFormat(page));
  }
  const scanned = info.pages.filter((p) => !p.blank && p.chars < 15 && !p.ocr).length;
  const chars = info.pages.reduce((sum, p) => sum + (p.chars || 0), 0);
  return [
    `📄 Pages : ${info.pages.length} (${Math.round(info.sourceBytes / 1024)} Ko source)`,
    `📐 Formats : ${[...sizes.values()].join(", ")}`,
    sizes.size > 1 ? "⚠ Formats hétérogènes (utilisez A4 dans le ruban pour uniformiser)" : "✓ Format de page homogène",
    `🔤 Texte natif : ${chars} caractères${scanned ? ` • ⚠ ${scanned} page(s) scannée(s) sans texte (lancez OCR)` : " • ✓ Consultable"}`,
    `⌨ Formulaires AcroForm : ${info.formFields} détecté(s) + ${info.formItems} créé(s)`,
    `🔗 Liens : ${info.links} • 📎 Pièces jointes : ${info.attachments}`,
    `■ Biffures : ${info.blackouts}${info.blackouts > 0 ? (info.flatten ? " (✓ Aplatissement 200 DPI actif)" : " (⚠ Activez aplatissement !)") : ""}`,
    `🧹 Métadonnées : ${info.sanitized ? "✓ Assainies (0 trace)" : "Conservées / éditables"}`,
    `🖨 Traits de coupe : ${info.cropMarks ? "✓ Activés" : "Désactivés"}`,
  ];
}
