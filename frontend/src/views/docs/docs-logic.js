// The docs view's texts that depend on the back end's answers.

/**
 * The status line after a document was opened: its word count and the first three fonts it names.
 * @param {{word_count?: unknown, fonts?: unknown}} reply
 */
function openedStatus(reply) {
  const fonts = Array.isArray(reply?.fonts) ? reply.fonts.map(String).filter(Boolean) : [];
  const words = Number(reply?.word_count) || 0;
  const base = `Document ouvert • ${words} mots`;
  return fonts.length > 0 ? `${base} • Polices : ${fonts.slice(0, 3).join(", ")}` : base;
}

/** The name proposed for the back end's save: the title trimmed, else "document". @param {unknown} title */
function saveName(title) {
  return String(title ?? "").trim() || "document";
}

export { openedStatus, saveName };
