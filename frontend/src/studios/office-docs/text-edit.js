// Find and replace over the editor's text nodes, and the paragraphs of a .docx read in the page.

const SHOW_TEXT = 4;

/**
 * Replaces every occurrence of `find` in each text node of `root` separately (case-sensitive, no
 * overlaps, never across formatting boundaries); the number of replacements.
 * @param {Node} root @param {string} find @param {string} replacement
 */
function replaceInTextNodes(root, find, replacement) {
  if (!find) return 0;
  const doc = /** @type {Document} */ (root.ownerDocument);
  const walker = doc.createTreeWalker(root, SHOW_TEXT);
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
  let count = 0;
  for (const node of nodes) {
    const parts = String(node.nodeValue ?? "").split(find);
    if (parts.length < 2) continue;
    count += parts.length - 1;
    node.nodeValue = parts.join(replacement);
  }
  return count;
}

const ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

/** @param {string} text */
function unescapeXml(text) {
  return text.replace(/&(amp|lt|gt|quot|apos|#x[0-9a-fA-F]+|#\d+);/g, (_, name) => {
    if (name[0] !== "#") return ENTITIES[/** @type {keyof typeof ENTITIES} */ (name)];
    const code = name[1] === "x" ? Number.parseInt(name.slice(2), 16) : Number(name.slice(1));
    try {
      return String.fromCodePoint(code);
    } catch {
      return "";
    }
  });
}

/**
 * The texts of the w:p paragraphs of a document.xml, each the concatenation of its w:t texts.
 * @param {string} xml
 */
function docxParagraphTexts(xml) {
  const texts = [];
  const paragraphs = String(xml).split(/<w:p(?=[\s>/])/).slice(1);
  for (const paragraph of paragraphs) {
    let text = "";
    for (const match of paragraph.matchAll(/<w:t(?:\s[^>]*)?>([^<]*)<\/w:t>/g)) text += unescapeXml(match[1]);
    texts.push(text);
  }
  return texts;
}

export { docxParagraphTexts, replaceInTextNodes };
