// Pure rules of the file tools: the paths the protection dialogs propose and the digest check.

const PROTECTED_EXTENSION = ".voneenc";

/** The protected copy is proposed next to the file: "a.pdf" → "a.pdf.voneenc". @param {string} path */
function protectedPathFor(path) {
  return `${path}${PROTECTED_EXTENSION}`;
}

/** The restored file drops a final ".voneenc", whatever its case. @param {string} path */
function restoredPathFor(path) {
  return path.replace(/\.voneenc$/i, "");
}

/**
 * The first algorithm, in the reply's order, whose digest equals the pasted code (trimmed and
 * lower-cased); "" for an empty code, null when nothing matches.
 * @param {Record<string, string>} hashes
 * @param {string} code
 * @returns {string|null}
 */
function matchingAlgorithm(hashes, code) {
  const expected = String(code ?? "").trim().toLowerCase();
  if (!expected) return "";
  for (const [algorithm, digest] of Object.entries(hashes ?? {})) {
    if (String(digest).toLowerCase() === expected) return algorithm;
  }
  return null;
}

export { PROTECTED_EXTENSION, matchingAlgorithm, protectedPathFor, restoredPathFor };
