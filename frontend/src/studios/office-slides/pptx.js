// The PowerPoint package the editor writes itself: one slide part per slide with its background,
// shapes and text boxes, the presentation part, the relationships and the content types, plus one
// minimal slide master, slide layout and theme, without which strict readers refuse the package or
// offer to repair it. Images and speaker notes are not exported.

import { themeOf } from "./themes.js";
import { SLIDE_CX, SLIDE_CY, emuBox, hex6, runSize } from "./rules.js";

const PPTX_MIME = "application/vnd.openxmlformats-officedocument.presentationml.presentation";
const NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main";
const NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const NS_P = "http://schemas.openxmlformats.org/presentationml/2006/main";
const NS_PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships";
const REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const PML_NS = `xmlns:a="${NS_A}" xmlns:r="${NS_R}" xmlns:p="${NS_P}"`;
const ALIGN = { left: "l", center: "ctr", right: "r" };

/**
 * Text for XML: &, <, > and " escaped, and the control characters XML 1.0 cannot carry (a form
 * feed pasted from another program, say) left out, since one of them makes the whole part unreadable.
 * @param {unknown} value
 */
function xmlText(value) {
  return String(value ?? "")
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

const xfrm = (box) => `<a:xfrm><a:off x="${box.x}" y="${box.y}"/><a:ext cx="${box.cx}" cy="${box.cy}"/></a:xfrm>`;
const solid = (colour) => `<a:solidFill><a:srgbClr val="${hex6(colour)}"/></a:solidFill>`;
const GROUP_PROPS = '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
  + '<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>';

/** A shape item: a rounded rectangle filled with its colour (the theme's accent when it has none). */
function shapeXml(item, id, theme) {
  return `<p:sp><p:nvSpPr><p:cNvPr id="${id}" name="Shape"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>`
    + `<p:spPr>${xfrm(emuBox(item))}<a:prstGeom prst="roundRect"><a:avLst/></a:prstGeom>${solid(item.bg ?? theme.accent)}</p:spPr></p:sp>`;
}

/** A text item: a text box with one paragraph and one run per line of its text. */
function textBoxXml(item, id, theme) {
  const algn = ALIGN[item.align] ?? "l";
  const props = `lang="fr-FR" sz="${runSize(item.size)}" b="${item.bold ? 1 : 0}" i="${item.italic ? 1 : 0}"`;
  const fill = solid(item.color ?? theme.text);
  const paragraphs = String(item.text ?? "").split(/\r?\n/).map((line) =>
    `<a:p><a:pPr algn="${algn}"/><a:r><a:rPr ${props}>${fill}</a:rPr><a:t>${xmlText(line)}</a:t></a:r></a:p>`).join("");
  return `<p:sp><p:nvSpPr><p:cNvPr id="${id}" name="TextBox"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>`
    + `<p:spPr>${xfrm(emuBox(item))}<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>`
    + `<p:txBody><a:bodyPr wrap="square"/><a:lstStyle/>${paragraphs}</p:txBody></p:sp>`;
}

/** One slide part: the theme's background and the items in order, ids counting from 2. */
function slideXml(slide, theme) {
  let nextId = 2;
  const shapes = slide.items.map((item) => {
    if (item.type === "shape") return shapeXml(item, nextId++, theme);
    if (item.type === "text") return textBoxXml(item, nextId++, theme);
    return "";
  }).join("");
  return `${XML_HEAD}<p:sld ${PML_NS}><p:cSld><p:bg><p:bgPr>${solid(theme.bg)}<a:effectLst/></p:bgPr></p:bg>`
    + `<p:spTree>${GROUP_PROPS}${shapes}</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>`;
}

const relsXml = (rels) => `${XML_HEAD}<Relationships xmlns="${NS_PKG_REL}">${
  rels.map(([id, type, target]) => `<Relationship Id="${id}" Type="${REL}/${type}" Target="${target}"/>`).join("")}</Relationships>`;

const EMPTY_TREE = `<p:spTree>${GROUP_PROPS}</p:spTree>`;
const MASTER_XML = `${XML_HEAD}<p:sldMaster ${PML_NS}><p:cSld>${EMPTY_TREE}</p:cSld>`
  + '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
  + '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>';
const LAYOUT_XML = `${XML_HEAD}<p:sldLayout ${PML_NS} type="blank" preserve="1"><p:cSld name="Vierge">${EMPTY_TREE}</p:cSld>`
  + "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";

/** The theme part: the twelve scheme colours, the fonts and the three-step style lists a theme must have. */
function themeXml() {
  const sys = (name, val) => `<a:${name}><a:srgbClr val="${val}"/></a:${name}>`;
  const colours = [["dk1", "000000"], ["lt1", "FFFFFF"], ["dk2", "0F172A"], ["lt2", "F1F5F9"], ["accent1", "2563EB"],
    ["accent2", "38BDF8"], ["accent3", "34D399"], ["accent4", "A855F7"], ["accent5", "D97706"], ["accent6", "EC4899"],
    ["hlink", "2563EB"], ["folHlink", "7C3AED"]].map(([name, val]) => sys(name, val)).join("");
  const fontSet = (latin) => `<a:latin typeface="${latin}"/><a:ea typeface=""/><a:cs typeface=""/>`;
  const fill = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>';
  const line = (w) => `<a:ln w="${w}"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>`;
  const three = (x) => x + x + x;
  return `${XML_HEAD}<a:theme xmlns:a="${NS_A}" name="Velmarix"><a:themeElements>`
    + `<a:clrScheme name="Velmarix">${colours}</a:clrScheme>`
    + `<a:fontScheme name="Velmarix"><a:majorFont>${fontSet("Calibri")}</a:majorFont><a:minorFont>${fontSet("Calibri")}</a:minorFont></a:fontScheme>`
    + `<a:fmtScheme name="Velmarix"><a:fillStyleLst>${three(fill)}</a:fillStyleLst>`
    + `<a:lnStyleLst>${line(6350)}${line(12700)}${line(19050)}</a:lnStyleLst>`
    + `<a:effectStyleLst>${three("<a:effectStyle><a:effectLst/></a:effectStyle>")}</a:effectStyleLst>`
    + `<a:bgFillStyleLst>${three(fill)}</a:bgFillStyleLst></a:fmtScheme>`
    + "</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
}

/**
 * Every part of the package by its path, in writing order.
 * @param {{theme?: string, slides: {items: any[]}[]}} deck
 * @returns {[string, string][]}
 */
function pptxParts(deck) {
  const theme = themeOf(deck.theme);
  const n = deck.slides.length;
  const slideNumbers = deck.slides.map((_, index) => index + 1);
  const masterRel = `rId${n + 1}`;
  const themeRel = `rId${n + 2}`;
  const presentation = `${XML_HEAD}<p:presentation ${PML_NS}>`
    + `<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="${masterRel}"/></p:sldMasterIdLst>`
    + `<p:sldIdLst>${slideNumbers.map((k) => `<p:sldId id="${255 + k}" r:id="rId${k}"/>`).join("")}</p:sldIdLst>`
    + `<p:sldSz cx="${SLIDE_CX}" cy="${SLIDE_CY}"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>`;
  const contentTypes = `${XML_HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">`
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/>'
    + '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>'
    + slideNumbers.map((k) => `<Override PartName="/ppt/slides/slide${k}.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>`).join("")
    + '<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"/>'
    + '<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"/>'
    + '<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>'
    + "</Types>";
  return [
    ["[Content_Types].xml", contentTypes],
    ["_rels/.rels", relsXml([["rId1", "officeDocument", "ppt/presentation.xml"]])],
    ["ppt/presentation.xml", presentation],
    ["ppt/_rels/presentation.xml.rels", relsXml([
      ...slideNumbers.map((k) => [`rId${k}`, "slide", `slides/slide${k}.xml`]),
      [masterRel, "slideMaster", "slideMasters/slideMaster1.xml"],
      [themeRel, "theme", "theme/theme1.xml"],
    ])],
    ...deck.slides.flatMap((slide, index) => [
      [`ppt/slides/slide${index + 1}.xml`, slideXml(slide, theme)],
      [`ppt/slides/_rels/slide${index + 1}.xml.rels`, relsXml([["rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"]])],
    ]),
    ["ppt/slideMasters/slideMaster1.xml", MASTER_XML],
    ["ppt/slideMasters/_rels/slideMaster1.xml.rels", relsXml([
      ["rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"],
      ["rId2", "theme", "../theme/theme1.xml"],
    ])],
    ["ppt/slideLayouts/slideLayout1.xml", LAYOUT_XML],
    ["ppt/slideLayouts/_rels/slideLayout1.xml.rels", relsXml([["rId1", "slideMaster", "../slideMasters/slideMaster1.xml"]])],
    ["ppt/theme/theme1.xml", themeXml()],
  ];
}

/**
 * The deck as a .pptx Blob written with JSZip.
 * @param {any} deck @param {any} JSZip the library's constructor
 * @returns {Promise<Blob>}
 */
async function exportRealPptx(deck, JSZip) {
  const zip = new JSZip();
  for (const [path, text] of pptxParts(deck)) zip.file(path, text);
  return zip.generateAsync({ type: "blob", mimeType: PPTX_MIME, compression: "DEFLATE" });
}

export { PPTX_MIME, exportRealPptx, pptxParts, xmlText };
