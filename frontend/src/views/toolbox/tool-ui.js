// Small DOM pieces the toolbox's tools share.
import { button, el, staticMarkup } from "../../services/dom.js";

/**
 * Runs a command behind a button, the button disabled while it runs, so a long scan or hash
 * cannot be started twice. Resolves to the work's result; a rejection is passed on.
 * @template T
 * @param {HTMLButtonElement} node
 * @param {() => Promise<T>} work
 * @returns {Promise<T>}
 */
async function whileBusy(node, work) {
  node.disabled = true;
  try {
    return await work();
  } finally {
    node.disabled = false;
  }
}

/** A card with a title and a lead line. @param {string} title @param {string|Node} lead @param {...Node} children */
function toolCard(title, lead, ...children) {
  return el("section", { class: "vone-card tb-card" },
    el("h3", { class: "vone-card-title tb-title" }, title),
    typeof lead !== "string" ? lead : lead ? el("p", { class: "tb-lead" }, lead) : null,
    ...children);
}

/** A labelled field. @param {string} label @param {HTMLElement} control */
function field(label, control) {
  return el("label", { class: "tb-field" }, el("span", { class: "tb-field-label" }, label), control);
}

/** An input of the shared style. @param {Record<string,string>} attributes */
function input(attributes) {
  return /** @type {HTMLInputElement} */ (el("input", { type: "text", class: "vone-input", ...attributes }));
}

export { button, field, input, staticMarkup as staticHtml, toolCard, whileBusy };
