// The editor's paragraphs as the blocks the back end's .docx writer takes: {kind, text, font}.
// Only headings, paragraphs, list items and divs carry text; formatting inside them is not kept.

const BLOCK_SELECTOR = "h1, h2, h3, p, li, div";
const CONTAINER_SELECTOR = "h1, h2, h3, p, li";
const KINDS = new Set(["h1", "h2", "h3", "li"]);

/** The first family of a CSS font list, without quotes. @param {unknown} fontList */
function firstFamily(fontList) {
  const first = String(fontList ?? "").split(",")[0] ?? "";
  return first.replace(/["']/g, "").trim();
}

/** The visible text of an element (its text content where no layout exists). @param {HTMLElement} element */
function visibleText(element) {
  const text = element.innerText;
  return typeof text === "string" ? text : element.textContent ?? "";
}

/**
 * @param {HTMLElement} editor
 * @param {string} selectedFont the font selector's value ("" when none)
 * @returns {{kind: string, text: string, font: string}[]}
 */
function collectBlocks(editor, selectedFont) {
  const blocks = [];
  for (const element of Array.from(editor.querySelectorAll(BLOCK_SELECTOR))) {
    const block = /** @type {HTMLElement} */ (element);
    if (block.querySelector(CONTAINER_SELECTOR)) continue;
    const text = visibleText(block).trim();
    if (!text) continue;
    const tag = block.tagName.toLowerCase();
    blocks.push({
      kind: KINDS.has(tag) ? tag : "p",
      text,
      font: firstFamily(block.style?.fontFamily || selectedFont),
    });
  }
  if (blocks.length === 0) blocks.push({ kind: "p", text: visibleText(editor), font: selectedFont });
  return blocks;
}

export { collectBlocks, firstFamily, visibleText };
