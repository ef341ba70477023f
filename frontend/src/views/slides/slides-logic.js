// The slides view's rules that depend on the back end's answers: a presentation read from a .pptx
// becomes a new deck. Nothing here touches the page.

const DECK_KEY = "velmarix_office_slides_v1";

/** `length` random base-36 characters after a prefix. */
function randomId(prefix, length) {
  let out = "";
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return prefix + out.slice(0, length);
}

/**
 * The deck made from the reply of engine_read_pptx: theme "blue", one slide per slide read, with
 * its title and, when the body is not empty, its body.
 * @param {{title?: unknown, slides?: unknown}} reply
 */
function deckFromPptx(reply) {
  const read = Array.isArray(reply?.slides) ? reply.slides : [];
  const slides = read.map((entry) => {
    const title = String(entry?.title ?? "");
    const body = String(entry?.body ?? "");
    const items = [{
      id: randomId("it_", 6), type: "text", x: 0.06, y: 0.08, w: 0.88, h: 0.16, text: title,
      size: 34, bold: true, color: "#0f172a", align: "left",
    }];
    if (body !== "") {
      items.push({
        id: randomId("it_", 6), type: "text", x: 0.06, y: 0.28, w: 0.88, h: 0.62, text: body,
        size: 20, bold: false, color: "#334155", align: "left",
      });
    }
    return { id: randomId("sl_", 7), notes: "", items };
  });
  return { title: String(reply?.title ?? ""), theme: "blue", slides };
}

/** The toast after a presentation was opened. @param {{title: string, slides: unknown[]}} deck */
function openedToast(deck) {
  return `Diaporama « ${deck.title} » ouvert (${deck.slides.length} pages) !`;
}

export { DECK_KEY, deckFromPptx, openedToast };
