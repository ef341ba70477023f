// A small element builder for the views that draw with DOM nodes rather than markup.

/**
 * Attributes are set as attributes and children are appended as nodes, strings becoming text
 * nodes, so no text from the data ever goes in as markup. Falsy children are skipped (the empty
 * string is kept).
 * @param {string} tag
 * @param {Record<string, string>} [attributes]
 * @param {...(Node|string|false|null|undefined)} children
 * @returns {HTMLElement}
 */
function el(tag, attributes = {}, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  for (const child of children) if (child || child === "") element.append(child);
  return element;
}

export { el };
