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

/**
 * A button in the page's style; attributes may replace its class. onClick receives the click event.
 * @param {string} label
 * @param {Record<string, string>} [attributes]
 * @param {(event: MouseEvent) => unknown} [onClick]
 * @returns {HTMLButtonElement}
 */
function button(label, attributes = {}, onClick = undefined) {
  const node = /** @type {HTMLButtonElement} */ (el("button", { type: "button", class: "vone-btn", ...attributes }, label));
  if (onClick) node.addEventListener("click", (event) => onClick(event));
  return node;
}

/**
 * An element holding markup written in the code itself, never data: for the few texts whose
 * emphasis is part of the wording.
 * @param {string} tag
 * @param {string} className
 * @param {string} html
 */
function staticMarkup(tag, className, html) {
  const node = el(tag, { class: className });
  node.innerHTML = html;
  return node;
}

/**
 * An arrow that points along the reading direction (previous and next, undo and redo): the page's
 * style sheet turns it round when the layout is mirrored right to left.
 * @param {string} arrow
 * @returns {HTMLElement}
 */
function mirroredIcon(arrow) {
  return el("span", { class: "vone-mirror-rtl" }, arrow);
}

export { button, el, mirroredIcon, staticMarkup };
