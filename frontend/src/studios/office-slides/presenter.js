// The presenter: a full-window overlay showing one slide at a time on a 1920 × 1080 canvas, with
// the keyboard and a small bar to move between slides.

import { renderSlideToCanvas } from "./render.js";

/**
 * Opens the presenter on a slide. Right arrow, space and Enter go forward, left arrow back, both
 * stopping at the ends; Escape or "✕ Quitter" closes it.
 * @param {{doc: Document, deck: any, start: number, pictures: Map<string, CanvasImageSource>, onClose?: (index: number) => void}} options
 * @returns {{close: () => void, index: () => number}}
 */
function openPresenter({ doc, deck, start, pictures, onClose }) {
  const overlay = doc.createElement("div");
  overlay.className = "osl-presenter";
  overlay.id = "oslPresenter";
  const canvas = doc.createElement("canvas");
  canvas.width = 1920;
  canvas.height = 1080;
  canvas.className = "osl-presenter-canvas";
  const bar = doc.createElement("div");
  bar.className = "osl-presenter-bar";
  const button = (label, id) => {
    const element = doc.createElement("button");
    element.type = "button";
    element.id = id;
    element.textContent = label;
    return element;
  };
  const prev = button("◀", "oslPresPrev");
  const counter = doc.createElement("span");
  counter.id = "oslPresCount";
  const next = button("▶", "oslPresNext");
  const quit = button("✕ Quitter", "oslPresQuit");
  bar.append(prev, counter, next, quit);
  overlay.append(canvas, bar);

  const count = deck.slides.length;
  let index = Math.min(Math.max(0, start), count - 1);
  const draw = () => {
    renderSlideToCanvas(canvas, deck.slides[index], deck.theme, pictures);
    counter.textContent = `${index + 1} / ${count}`;
  };
  const go = (step) => {
    const target = Math.min(count - 1, Math.max(0, index + step));
    if (target === index) return;
    index = target;
    draw();
  };

  const controller = new AbortController();
  const close = () => {
    if (controller.signal.aborted) return;
    controller.abort();
    overlay.remove();
    onClose?.(index);
  };
  doc.addEventListener("keydown", (event) => {
    if (event.key === "ArrowRight" || event.key === " " || event.key === "Enter") go(1);
    else if (event.key === "ArrowLeft") go(-1);
    else if (event.key === "Escape") close();
    else return;
    event.preventDefault();
    event.stopPropagation();
  }, { signal: controller.signal, capture: true });
  prev.addEventListener("click", () => go(-1));
  next.addEventListener("click", () => go(1));
  quit.addEventListener("click", close);

  doc.body.append(overlay);
  draw();
  return { close, index: () => index };
}

export { openPresenter };
