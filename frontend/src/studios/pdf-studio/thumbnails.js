// Page miniatures drawn on demand. A long document has hundreds of pages, and pdf.js reads them in
// one worker: rendering every miniature at once would queue all of them in front of the page the
// user is looking at. So only the cards that come near the visible part of the page list are
// drawn, at most two at a time and always after the page on screen, and each picture is kept
// until its document changes, so that redrawing the list costs no rendering.

export const THUMB_WIDTH = 115;
const A4_RATIO = 1123 / 794;
const AT_ONCE = 2;
// Cards this far below or above the visible part of the list are drawn ahead of the scrolling.
const AHEAD = "400px 0px";

/**
 * @param {{
 *   scroller: HTMLElement,
 *   render: (page: any, canvas: HTMLCanvasElement) => Promise<void>,
 *   pageSettled: () => Promise<unknown>,
 * }} deps  `render` draws a source page's miniature THUMB_WIDTH wide with its rotation;
 *   `pageSettled` resolves once the page on screen has been drawn.
 */
export function createThumbnails({ scroller, render, pageSettled }) {
  /** Rendered miniatures by source page and rotation. @type {Map<string, HTMLCanvasElement>} */
  const pictures = new Map();
  /** Cards seen and waiting for their picture, in the order they came into view. */
  const waiting = new Map();
  let running = 0;
  let pumping = false;
  let documentGeneration = 0;
  const observer = new IntersectionObserver(onSeen, { root: scroller, rootMargin: AHEAD });

  const keyOf = (page) => `${page.sourceIdx}:${page.origIndex}:${page.extraRot}`;
  const isBlank = (page) => page.blankA4 || page.sourceIdx < 0;

  function copyInto(canvas, picture) {
    canvas.width = picture.width;
    canvas.height = picture.height;
    canvas.getContext("2d").drawImage(picture, 0, 0);
  }

  function paintWhite(canvas, page) {
    canvas.width = THUMB_WIDTH;
    canvas.height = Math.round(page.extraRot % 180 ? THUMB_WIDTH / A4_RATIO : THUMB_WIDTH * A4_RATIO);
    const ctx = canvas.getContext("2d");
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
  }

  /** The canvas of a card: white for a blank page, the kept picture, or a placeholder to be drawn. */
  function canvasFor(page) {
    const canvas = document.createElement("canvas");
    const picture = pictures.get(keyOf(page));
    if (isBlank(page)) paintWhite(canvas, page);
    else if (picture) copyInto(canvas, picture);
    else {
      // An A4-sized placeholder keeps the list's length close to its final one while pictures arrive.
      canvas.width = THUMB_WIDTH;
      canvas.height = Math.round(THUMB_WIDTH * A4_RATIO);
      canvas.dataset.pending = "true";
      waiting.set(canvas, page);
    }
    return canvas;
  }

  /** Watches a card whose canvas still waits for its picture. */
  function watch(card, canvas) {
    if (canvas.dataset.pending) observer.observe(card);
  }

  /** @type {Set<HTMLCanvasElement>} */
  const inView = new Set();

  function onSeen(entries) {
    for (const entry of entries) {
      const canvas = /** @type {HTMLCanvasElement|null} */ (entry.target.querySelector("canvas[data-pending]"));
      if (!canvas) { observer.unobserve(entry.target); continue; }
      if (entry.isIntersecting) inView.add(canvas); else inView.delete(canvas);
    }
    pump();
  }

  function nextJob() {
    for (const canvas of inView) {
      inView.delete(canvas);
      const page = waiting.get(canvas);
      if (page && canvas.isConnected) return { canvas, page };
    }
    return null;
  }

  async function drawOne(canvas, page) {
    const key = keyOf(page);
    const generation = documentGeneration;
    let picture = pictures.get(key);
    if (!picture) {
      const fresh = document.createElement("canvas");
      try {
        await render(page, fresh);
        picture = fresh;
      } catch {
        // The miniature stays empty.
      }
      // A picture of a document replaced meanwhile is dropped.
      if (generation !== documentGeneration) return;
      if (picture) pictures.set(key, picture);
    }
    waiting.delete(canvas);
    delete canvas.dataset.pending;
    const card = canvas.closest(".ps-thumb");
    if (card) observer.unobserve(card);
    if (picture) copyInto(canvas, picture);
  }

  async function pump() {
    if (pumping) return;
    pumping = true;
    try {
      while (running < AT_ONCE) {
        await pageSettled();
        const job = nextJob();
        if (!job) break;
        running += 1;
        drawOne(job.canvas, job.page).finally(() => {
          running -= 1;
          pump();
        });
      }
    } finally {
      pumping = false;
    }
  }

  /** Forgets the cards of the previous list (its canvases are gone from the page). */
  function reset() {
    observer.disconnect();
    waiting.clear();
    inView.clear();
  }

  /** A new document: its pages share no picture with the previous one's. */
  function forgetPictures() {
    documentGeneration += 1;
    pictures.clear();
  }

  return { canvasFor, watch, reset, forgetPictures };
}
