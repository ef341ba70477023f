// Clean-up of a rebuilt PDF before it is saved. Copying a page also copies what its annotations
// point at: a widget's /P, a field's other widgets or a link's destination can bring in other pages
// of the source, redacted ones included, as objects outside the page tree. Those stray pages are
// emptied and every object no longer reachable from the trailer is dropped, so the file holds only
// what its pages show.

/** Every reference reachable from `start` (PDFRef, PDFDict, PDFArray or PDFStream). */
function reachable(PDFLib, context, roots) {
  const { PDFRef, PDFDict, PDFArray, PDFStream } = PDFLib;
  const seen = new Set();
  const stack = [...roots];
  while (stack.length) {
    const value = stack.pop();
    if (value instanceof PDFRef) {
      const key = value.toString();
      if (seen.has(key)) continue;
      seen.add(key);
      const target = context.lookup(value);
      if (target) stack.push(target);
    } else if (value instanceof PDFDict) {
      for (const [, v] of value.entries()) stack.push(v);
    } else if (value instanceof PDFStream) {
      for (const [, v] of value.dict.entries()) stack.push(v);
    } else if (value instanceof PDFArray) {
      for (let i = 0; i < value.size(); i += 1) stack.push(value.get(i));
    }
  }
  return seen;
}

/** Empties page objects outside the page tree and deletes every unreachable object. */
export function pruneStrayObjects(PDFLib, doc) {
  const { PDFName, PDFDict, PDFPageLeaf } = PDFLib;
  const { context } = doc;
  const pageRefs = new Set(doc.getPages().map((p) => p.ref.toString()));
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    const isPage = object instanceof PDFPageLeaf || (object instanceof PDFDict && object.get(PDFName.of("Type"))?.toString() === "/Page");
    if (isPage && !pageRefs.has(ref.toString())) {
      for (const key of ["Contents", "Resources", "Annots", "Thumb", "Metadata", "PieceInfo", "StructParents"]) object.delete(PDFName.of(key));
    }
  }
  const trailer = context.trailerInfo;
  const keep = reachable(PDFLib, context, [trailer.Root, trailer.Info, trailer.Encrypt].filter(Boolean));
  for (const [ref] of context.enumerateIndirectObjects()) {
    if (!keep.has(ref.toString())) context.delete(ref);
  }
}
