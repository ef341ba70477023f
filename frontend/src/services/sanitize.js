// The page's HTML cleaner. Every piece of HTML that comes from a file, a template or a mail goes
// through sanitizeHtml before it enters an editor or a reader.

const FORBIDDEN_TAGS = [
  "script", "iframe", "object", "embed", "form", "input", "button", "textarea", "select", "meta", "link", "base",
];
const EXTRA_ATTRIBUTES = [
  "target", "bgcolor", "align", "valign", "cellpadding", "cellspacing", "border", "background", "width", "height",
  "style", "class", "color", "face", "size",
];
const FORBIDDEN_ATTRIBUTES = ["onerror", "onload", "onclick", "onmouseover", "onfocus", "onblur", "onmouseenter"];

// Without the library only these elements are removed (with their content).
const FALLBACK_REMOVED_TAGS = ["script", "iframe", "object", "embed", "form", "meta", "link", "base"];

/** The library's options for a fragment: mail keeps its style elements, documents do not. */
function purifyConfig(allowStyle) {
  return {
    ADD_ATTR: [...EXTRA_ATTRIBUTES],
    ADD_TAGS: allowStyle ? ["style"] : [],
    FORBID_TAGS: allowStyle ? [...FORBIDDEN_TAGS] : [...FORBIDDEN_TAGS, "style"],
    FORBID_ATTR: [...FORBIDDEN_ATTRIBUTES],
  };
}

/**
 * True for a URL that would run script. Browsers ignore blanks and control characters inside the
 * scheme and compare it without case, so the test does the same.
 */
function isJavascriptUrl(value) {
  // eslint-disable-next-line no-control-regex
  return /^javascript:/i.test(String(value).replace(/[\u0000-\u0020\u007f]/g, ""));
}

// The reduced cleaner used only when the library failed to load. The markup is parsed in an inert
// template (nothing in it runs or loads) rather than edited as text, so that odd spellings of
// tags and attributes cannot slip past it.
function fallbackSanitize(html) {
  const template = document.createElement("template");
  template.innerHTML = String(html ?? "");
  for (const element of template.content.querySelectorAll(FALLBACK_REMOVED_TAGS.join(","))) element.remove();
  for (const element of template.content.querySelectorAll("*")) {
    for (const attribute of [...element.attributes]) {
      const name = attribute.name.toLowerCase();
      if (name.startsWith("on")) element.removeAttribute(attribute.name);
      else if ((name === "href" || name === "src") && isJavascriptUrl(attribute.value)) {
        element.setAttribute(attribute.name, "#");
      }
    }
  }
  return template.innerHTML;
}

/**
 * @param {string} html
 * @param {boolean} [allowStyle] keep style elements (mail reader)
 * @returns {string} cleaned HTML
 */
function sanitizeHtml(html, allowStyle = false) {
  const purifier = globalThis.DOMPurify;
  if (purifier && typeof purifier.sanitize === "function") {
    return String(purifier.sanitize(String(html ?? ""), purifyConfig(allowStyle)));
  }
  return fallbackSanitize(html);
}

export { isJavascriptUrl, purifyConfig, sanitizeHtml };
