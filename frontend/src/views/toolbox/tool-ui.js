// Small DOM pieces the toolbox's tools share.
import { el } from "../../services/dom.js";

/** A button of the shared style. @param {string} label @param {Record<string,string>} [attributes] @param {() => unknown} [onClick] */
function button(label, attributes = {}, onClick = undefined) {
  const classes = attributes.class ?? "vone-btn";
  const node = /** @type {HTMLButtonElement} */ (el("button", { type: "button", ...attributes, class: classes }, label));
  if (onClick) node.addEventListener("click", () => onClick());
  return node;
}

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

/** A paragraph whose constant markup comes from this code, never from data. @param {string} html */
function staticHtml(tag, className, html) {
  const node = el(tag, { class: className });
  node.innerHTML = html;
  return node;
}

/** A labelled field. @param {string} label @param {HTMLElement} control */
function field(label, control) {
  return el("label", { class: "tb-field" }, el("span", { class: "tb-field-label" }, label), control);
}

/** An input of the shared style. @param {Record<string,string>} attributes */
function input(attributes) {
  return /** @type {HTMLInputElement} */ (el("input", { type: "text", class: "vone-input", ...attributes }));
}

export { button, field, input, staticHtml, toolCard, whileBusy };
