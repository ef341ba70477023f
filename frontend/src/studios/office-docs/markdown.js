// The editor's content as Markdown: a recursive walk over its nodes.

const ELEMENT = 1;
const TEXT = 3;

/** @param {Node} node @returns {string} */
function childrenText(node) {
  let out = "";
  for (const child of Array.from(node.childNodes)) out += nodeMarkdown(child);
  return out;
}

/** @param {Node} node @returns {string} */
function nodeMarkdown(node) {
  if (node.nodeType === TEXT) return node.nodeValue ?? "";
  if (node.nodeType !== ELEMENT) return "";
  const tag = /** @type {Element} */ (node).tagName.toUpperCase();
  const inner = () => childrenText(node);
  switch (tag) {
    case "H1": return `# ${inner().trim()}\n\n`;
    case "H2": return `## ${inner().trim()}\n\n`;
    case "H3": return `### ${inner().trim()}\n\n`;
    case "STRONG":
    case "B": return `**${inner()}**`;
    case "EM":
    case "I": return `*${inner()}*`;
    case "U": return `<u>${inner()}</u>`;
    case "S":
    case "STRIKE": return `~~${inner()}~~`;
    case "BR": return "\n";
    case "HR": return "\n---\n\n";
    case "LI": return `- ${inner().trim()}\n`;
    case "UL":
    case "OL": return `${inner()}\n`;
    case "BLOCKQUOTE": return `> ${inner().trim()}\n\n`;
    case "P":
    case "DIV": return `${inner().trim()}\n\n`;
    default: return inner();
  }
}

/** The Markdown text of an editor element. @param {Node} editor */
function htmlToMarkdown(editor) {
  return childrenText(editor).replace(/\n{3,}/g, "\n\n").trim();
}

export { htmlToMarkdown };
