// The rules of font loading without the page: the @font-face text of the faces the back end
// returns, their registration keys, the names to install and what is reported, and the groups of
// the font selector. fonts.js puts them in the page.

/** The families every selector offers before the catalogue's, in this order. */
const CLASSIC_FONTS = Object.freeze(["Segoe UI", "Arial", "Georgia", "Times New Roman", "Verdana", "Courier New"]);
const CLASSIC_GROUP = "Polices classiques";
const SHOWN_IN_TOAST = 3;

/**
 * @typedef {Object} FontFaceData  a face as `fonts_load_cached` and `fonts_ensure` reply it
 * @property {string} family
 * @property {string} [requestedFamily]
 * @property {string} weight          "400" or "700"
 * @property {string} style           "normal" or "italic"
 * @property {string} format          "truetype"
 * @property {string} data_base64
 */

/**
 * A family name as the inside of a single-quoted CSS string. Family names come from documents:
 * a backslash, a quote or a line break left as it is would end the string early and let the rest
 * of the name be read as style rules, so each is written as a CSS escape.
 * @param {string} name
 */
function cssStringContent(name) {
  return String(name).replace(/[\\'\u0000-\u001f\u007f]/g, (c) =>
    c === "\\" || c === "'" ? `\\${c}` : `\\${c.charCodeAt(0).toString(16)} `,
  );
}

/**
 * The page-wide key of one face under one name: the name in lower case, the weight and the style.
 * @param {string} name @param {string} weight @param {string} style
 */
function registrationKey(name, weight, style) {
  return [String(name).toLowerCase(), weight, style].join("|");
}

// Weight, style, format and data come from the back end; anything that is not of their simple
// shape is replaced (or the face dropped), so that no part of a rule can break out of its place.
const cleanWeight = (weight) => (/^[1-9]00$/.test(String(weight)) ? String(weight) : "400");
const cleanStyle = (style) => (style === "italic" ? "italic" : "normal");
const cleanFormat = (format) => (/^[a-z0-9-]+$/i.test(String(format ?? "")) ? String(format) : "truetype");
const isBase64 = (data) => typeof data === "string" && data.length > 0 && /^[A-Za-z0-9+/]+={0,2}$/.test(data);

/**
 * The @font-face rules of the faces that are not yet registered, each followed by a line feed.
 * Every face is registered under its family and, when it differs, its requested family, so that
 * a substituted family answers to the name that was asked for. The keys written are added to
 * `registered`.
 * @param {unknown} faces
 * @param {Set<string>} registered  the page-wide keys
 * @returns {string[]}
 */
function fontFaceRules(faces, registered) {
  const rules = [];
  for (const face of Array.isArray(faces) ? faces : []) {
    if (!face || typeof face !== "object" || !isBase64(face.data_base64)) continue;
    const weight = cleanWeight(face.weight);
    const style = cleanStyle(face.style);
    const names = new Set(
      [face.family, face.requestedFamily].filter((name) => typeof name === "string" && name !== ""),
    );
    for (const name of names) {
      const key = registrationKey(name, weight, style);
      if (registered.has(key)) continue;
      registered.add(key);
      rules.push(
        `@font-face{font-family:'${cssStringContent(name)}';font-weight:${weight};font-style:${style};` +
          `font-display:swap;src:url('data:font/ttf;base64,${face.data_base64}') format('${cleanFormat(face.format)}');}\n`,
      );
    }
  }
  return rules;
}

/**
 * The names to install: trimmed, empty ones dropped, each exact text once, in order.
 * @param {unknown} names
 * @returns {string[]}
 */
function namesToInstall(names) {
  const seen = new Set();
  for (const name of Array.isArray(names) ? names : []) {
    const trimmed = typeof name === "string" ? name.trim() : "";
    if (trimmed !== "") seen.add(trimmed);
  }
  return [...seen];
}

/**
 * What one `fonts_ensure` reply reports: the downloaded family, or the requested name with its
 * stand-in in parentheses; nothing for a cached, installed or unavailable font.
 * @param {string} requested
 * @param {unknown} reply
 * @returns {string|null}
 */
function installReport(requested, reply) {
  const resolved = typeof reply?.resolved === "string" ? reply.resolved : "";
  if (reply?.status === "downloaded") return resolved || requested;
  if (reply?.status === "fallback" && resolved !== "") return `${requested} (${resolved})`;
  return null;
}

/**
 * The toast of an automatic install, or null when nothing was reported.
 * @param {string[]} reported
 */
function installToast(reported) {
  if (reported.length === 0) return null;
  const list = reported.slice(0, SHOWN_IN_TOAST).join(", ") + (reported.length > SHOWN_IN_TOAST ? "…" : "");
  return `Police(s) installée(s) automatiquement : ${list}`;
}

/**
 * The selector's groups: the classic families, then one group per catalogue category in the
 * order in which the categories first occur.
 * @param {unknown} catalog  entries {name, category, hint, cached}
 * @returns {{label: string, options: {value: string, text: string, title: string}[]}[]}
 */
function fontSelectGroups(catalog) {
  const groups = [
    { label: CLASSIC_GROUP, options: CLASSIC_FONTS.map((name) => ({ value: name, text: name, title: "" })) },
  ];
  const byCategory = new Map();
  for (const entry of Array.isArray(catalog) ? catalog : []) {
    if (!entry || typeof entry !== "object" || typeof entry.name !== "string" || entry.name === "") continue;
    const category = String(entry.category ?? "");
    let group = byCategory.get(category);
    if (!group) {
      group = { label: `Polices libres — ${category}`, options: [] };
      byCategory.set(category, group);
      groups.push(group);
    }
    group.options.push({
      value: entry.name,
      text: entry.cached === true ? `${entry.name} ✓` : entry.name,
      title: String(entry.hint ?? ""),
    });
  }
  return groups;
}

export {
  CLASSIC_FONTS,
  cssStringContent,
  fontFaceRules,
  fontSelectGroups,
  installReport,
  installToast,
  namesToInstall,
  registrationKey,
};
