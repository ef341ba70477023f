// Drawing a pdf.js page without waiting for animation frames.
//
// pdf.js draws a page in slices of about 15 ms and, for a page meant for the screen, waits for the
// next animation frame before each slice. Frames come from the compositor: where it runs on a
// software renderer (no GPU) on a busy machine, each frame took 1 to 2 s while the studio opened a
// document, so a one-page text took seconds to appear, most of it waiting for three or four frames.
// Here the slices follow one another as ordinary tasks instead: the page still answers input
// between them, and frames are drawn whenever the compositor is ready instead of pacing the drawing.
//
// pdf.js 3.11 has no option for this outside printing, whose rendering leaves out annotations
// that have no print flag, so the render task of that version is switched to tasks directly.
// Should a later version lay out its render task differently, the page is drawn the default way.

/**
 * The render task's internal half (the one that schedules slices), or null when pdf.js no longer
 * keeps it where version 3.11 does.
 * @param {any} pdfPage @param {any} renderTask
 */
function internalTaskOf(pdfPage, renderTask) {
  const states = pdfPage?._intentStates;
  if (!(states instanceof Map)) return null;
  for (const state of states.values()) {
    for (const internal of state?.renderTasks ?? []) {
      if (internal?.task === renderTask && typeof internal._useRequestAnimationFrame === "boolean") return internal;
    }
  }
  return null;
}

/**
 * Starts drawing a page into a 2D context; returns pdf.js's render task, whose promise settles
 * once the page is drawn (or rejects when the task is cancelled).
 * @param {any} pdfPage  a page of pdf.js
 * @param {CanvasRenderingContext2D} canvasContext
 * @param {any} viewport
 */
export function drawPdfPage(pdfPage, canvasContext, viewport) {
  const renderTask = pdfPage.render({ canvasContext, viewport });
  const internal = internalTaskOf(pdfPage, renderTask);
  if (internal) {
    internal._useRequestAnimationFrame = false;
    renderTask.onContinue = (/** @type {() => void} */ next) => setTimeout(next, 0);
  }
  return renderTask;
}
