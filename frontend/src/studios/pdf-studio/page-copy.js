// Copying pages of loaded sources into a new PDF.

/**
 * Copies pages into `out`, one pdf-lib call per source: what pages of a source share (fonts,
 * pictures) is then copied once, not once per page. A page that comes back a second time goes into
 * a later call, so that each copy gets annotations of its own. `entries` are
 * {key, doc, sourceIdx, origIndex}; the copies come back by key, not yet added to `out`.
 * @returns {Promise<Map<any, any>>}
 */
export async function copyPagesBySource(out, entries) {
  const batches = new Map();
  const times = new Map();
  for (const entry of entries) {
    const page = `${entry.sourceIdx}:${entry.origIndex}`;
    const round = times.get(page) ?? 0;
    times.set(page, round + 1);
    const batch = `${entry.sourceIdx}:${round}`;
    if (!batches.has(batch)) batches.set(batch, { doc: entry.doc, list: [] });
    batches.get(batch).list.push(entry);
  }
  const copies = new Map();
  for (const { doc, list } of batches.values()) {
    const copied = await out.copyPages(doc, list.map((entry) => entry.origIndex));
    list.forEach((entry, i) => copies.set(entry.key, copied[i]));
  }
  return copies;
}
