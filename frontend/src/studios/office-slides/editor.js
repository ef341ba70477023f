// The slide editor: the deck, the slide list, the stage where items are selected, moved, resized
// and edited, the tool bar, the menus, the presenter and the exports.

import { loadDeck, saveDeck } from "./deck-store.js";
import { makeExports } from "./exports.js";
import { copySlide, makeDeckTemplate, makeSlide, uid } from "./layouts.js";
import { openPresenter } from "./presenter.js";
import { renderSlideToCanvas } from "./render.js";
import { DEFAULT_TEXT_SIZE, duplicateOffset, movedBox, resizedBox, steppedSize } from "./rules.js";
import { THEMES, remapTheme, themeOf } from "./themes.js";

const THUMB_W = 240;
const THUMB_H = 135;

/**
 * @param {HTMLElement} root the module's markup, already in place
 * @param {any} helpers the shell's helpers (showToast, downloadBlob, incrementProcessed)
 */
function createSlidesEditor(root, helpers) {
  const doc = root.ownerDocument;
  const win = /** @type {any} */ (doc.defaultView);
  const storage = (() => {
    try {
      return win.localStorage;
    } catch {
      return undefined;
    }
  })();
  const $ = (/** @type {string} */ selector) => /** @type {any} */ (root.querySelector(selector));
  const $$ = (/** @type {string} */ selector) => /** @type {HTMLElement[]} */ ([...root.querySelectorAll(selector)]);
  const toast = (text) => helpers?.showToast?.(text);
  const ui = {
    title: /** @type {HTMLInputElement} */ ($("#oslTitle")),
    stage: /** @type {HTMLElement} */ ($("#oslStage")),
    thumbs: /** @type {HTMLElement} */ ($("#oslThumbs")),
    notes: /** @type {HTMLTextAreaElement} */ ($("#oslNotes")),
    count: $("#oslCount"),
    status: $("#oslStatusSlide"),
    themeSel: /** @type {HTMLSelectElement} */ ($("#oslThemeSel")),
    colour: /** @type {HTMLInputElement} */ ($("#oslColor")),
    imgInput: /** @type {HTMLInputElement} */ ($("#oslImgInput")),
  };
  const controller = new AbortController();
  const signal = controller.signal;
  const on = (target, type, handler, options = {}) => target?.addEventListener(type, handler, { ...options, signal });

  let deck = loadDeck(storage);
  let active = 0;
  /** @type {string|null} */
  let selectedId = null;
  /** @type {string|null} */
  let editingId = null;
  /** Decoded pictures by item id; they are never stored. @type {Map<string, HTMLImageElement>} */
  const pictures = new Map();
  /** @type {{close: () => void}|null} */
  let presenter = null;

  const slide = () => deck.slides[active];
  const selected = () => slide()?.items.find((item) => item.id === selectedId) ?? null;

  function save() {
    deck.title = ui.title.value;
    saveDeck(storage, deck);
  }

  /** Decodes the pictures of image items in the background; each one redraws the editor. */
  function decodePictures() {
    for (const s of deck.slides) {
      for (const item of s.items) {
        if (item.type !== "image" || pictures.has(item.id) || typeof item.src !== "string") continue;
        const image = new win.Image();
        pictures.set(item.id, image);
        image.decoding = "async";
        image.src = item.src;
        image.decode().then(() => {
          if (!signal.aborted && pictures.get(item.id) === image) drawSlides();
        }, () => pictures.delete(item.id));
      }
    }
  }

  const decodedPictures = () => new Map([...pictures].filter(([, image]) => image.complete && image.naturalWidth > 0));

  // ---- drawing --------------------------------------------------------------------------------
  function itemElement(item, t) {
    const element = doc.createElement("div");
    element.className = "osl-item";
    element.dataset.id = item.id;
    element.dataset.type = item.type;
    element.style.left = `${item.x * 100}%`;
    element.style.top = `${item.y * 100}%`;
    element.style.width = `${item.w * 100}%`;
    element.style.height = `${item.h * 100}%`;
    if (item.type === "shape") {
      element.style.background = item.bg ?? t.accent;
      element.style.borderRadius = `${item.radius ?? 8}px`;
    } else if (item.type === "image") {
      const image = doc.createElement("img");
      image.alt = "";
      image.draggable = false;
      if (typeof item.src === "string") image.src = item.src;
      element.append(image);
    } else if (item.type === "text") {
      element.classList.add("osl-text");
      // Slide texts (from files too) are plain text, never markup.
      element.textContent = String(item.text ?? "");
      const size = Number(item.size) || DEFAULT_TEXT_SIZE;
      element.style.fontSize = `clamp(10px, ${size / 9.6}cqw, 72px)`;
      element.style.fontWeight = item.bold ? "700" : "500";
      element.style.fontStyle = item.italic ? "italic" : "normal";
      element.style.color = item.color ?? t.text;
      element.style.textAlign = item.align === "center" || item.align === "right" ? item.align : "left";
    }
    if (item.id === selectedId) {
      element.classList.add("selected");
      const handle = doc.createElement("div");
      handle.className = "osl-handle";
      element.append(handle);
    }
    return element;
  }

  function drawStage() {
    const current = slide();
    const t = themeOf(deck.theme);
    ui.stage.style.background = `linear-gradient(135deg, ${t.bg}, ${t.bg2})`;
    editingId = null;
    ui.stage.replaceChildren(...current.items.map((item) => itemElement(item, t)));
  }

  function drawThumbs() {
    const shown = decodedPictures();
    ui.thumbs.replaceChildren(...deck.slides.map((s, index) => {
      const thumb = doc.createElement("div");
      thumb.className = `osl-thumb${index === active ? " active" : ""}`;
      thumb.dataset.index = String(index);
      const canvas = doc.createElement("canvas");
      canvas.width = THUMB_W;
      canvas.height = THUMB_H;
      renderSlideToCanvas(canvas, s, deck.theme, shown);
      const row = doc.createElement("div");
      row.className = "osl-thumb-row";
      const number = doc.createElement("span");
      number.className = "osl-thumb-num";
      number.textContent = String(index + 1);
      const copy = doc.createElement("button");
      copy.type = "button";
      copy.dataset.thumbAct = "copy";
      copy.title = "Dupliquer la diapositive";
      copy.textContent = "⧉";
      const remove = doc.createElement("button");
      remove.type = "button";
      remove.dataset.thumbAct = "delete";
      remove.title = "Supprimer la diapositive";
      remove.textContent = "✕";
      row.append(number, copy, remove);
      thumb.append(canvas, row);
      return thumb;
    }));
  }

  function drawBars() {
    ui.count.textContent = `Slides (${deck.slides.length})`;
    ui.status.textContent = `Diapositive ${active + 1} / ${deck.slides.length}`;
    ui.themeSel.value = Object.hasOwn(THEMES, deck.theme) ? deck.theme : "dark";
    ui.notes.value = slide().notes ?? "";
  }

  /** The stage and the slide list after a picture arrived; nothing is saved. */
  function drawSlides() {
    if (editingId === null) drawStage();
    drawThumbs();
  }

  /** Every change ends here: the deck is saved, then the whole editor is drawn again. */
  function renderAll() {
    active = Math.min(Math.max(0, active), deck.slides.length - 1);
    if (selectedId !== null && !selected()) selectedId = null;
    save();
    decodePictures();
    drawStage();
    drawThumbs();
    drawBars();
  }

  // ---- items ----------------------------------------------------------------------------------
  function addItem(item) {
    slide().items.push(item);
    selectedId = item.id;
    renderAll();
  }

  on($("#oslAddTextBtn"), "click", () => addItem({
    id: uid(), type: "text", x: 0.14, y: 0.36, w: 0.52, h: 0.16, text: "Nouvelle zone de texte (double-clic)",
    size: 24, bold: false, italic: false, color: themeOf(deck.theme).text, align: "left",
  }));
  on($("#oslAddShapeBtn"), "click", () => addItem({
    id: uid(), type: "shape", x: 0.35, y: 0.35, w: 0.28, h: 0.22, bg: themeOf(deck.theme).accent, radius: 14,
  }));
  on($("#oslAddImgBtn"), "click", () => ui.imgInput.click());
  on(ui.imgInput, "change", () => {
    const file = ui.imgInput.files?.[0];
    ui.imgInput.value = "";
    if (!file) return;
    const reader = new win.FileReader();
    reader.onload = () => {
      const src = String(reader.result ?? "");
      const image = new win.Image();
      image.src = src;
      image.decode().then(() => {
        if (signal.aborted) return;
        const item = { id: uid(), type: "image", x: 0.28, y: 0.22, w: 0.44, h: 0.52, src };
        pictures.set(item.id, image);
        addItem(item);
      }, () => {});
    };
    reader.readAsDataURL(file);
  });

  /** Applies a change to the selected text item only. */
  const onText = (change) => {
    const item = selected();
    if (item?.type !== "text") return;
    change(item);
    renderAll();
  };
  on($("#oslBoldBtn"), "click", () => onText((item) => { item.bold = !item.bold; }));
  on($("#oslItalicBtn"), "click", () => onText((item) => { item.italic = !item.italic; }));
  on($("#oslSizeMinus"), "click", () => onText((item) => { item.size = steppedSize(item.size, -4); }));
  on($("#oslSizePlus"), "click", () => onText((item) => { item.size = steppedSize(item.size, 4); }));
  for (const button of $$("[data-osl-al]")) {
    on(button, "click", () => onText((item) => { item.align = button.dataset.oslAl; }));
  }
  on(ui.colour, "input", () => {
    const item = selected();
    if (item?.type === "text") item.color = ui.colour.value;
    else if (item?.type === "shape") item.bg = ui.colour.value;
    else return;
    renderAll();
  });
  on($("#oslDupItemBtn"), "click", () => {
    const item = selected();
    if (!item) return;
    addItem({ ...item, id: uid(), ...duplicateOffset(item) });
  });
  on($("#oslDelItemBtn"), "click", () => {
    const current = slide();
    const index = current.items.findIndex((item) => item.id === selectedId);
    if (index < 0) return;
    current.items.splice(index, 1);
    selectedId = null;
    renderAll();
  });

  function changeTheme(key) {
    remapTheme(deck, key);
    renderAll();
  }
  on(ui.themeSel, "change", () => changeTheme(ui.themeSel.value));

  // ---- stage: select, move, resize, edit ------------------------------------------------------
  /** @type {{id: string, mode: "move"|"resize", start: any, sx: number, sy: number, moved: boolean, element: HTMLElement}|null} */
  let drag = null;

  on(ui.stage, "pointerdown", (event) => {
    if (event.button !== 0) return;
    const target = /** @type {HTMLElement} */ (event.target);
    const element = /** @type {HTMLElement|null} */ (target.closest?.(".osl-item"));
    if (element && element.dataset.id === editingId) return;
    if (editingId !== null) /** @type {HTMLElement} */ (doc.activeElement)?.blur?.();
    if (!element) {
      if (selectedId !== null) {
        selectedId = null;
        drawStage();
      }
      return;
    }
    const id = element.dataset.id ?? "";
    const item = slide().items.find((it) => it.id === id);
    if (!item) return;
    event.preventDefault();
    if (selectedId !== id) {
      selectedId = id;
      drawStage();
      if (/^#[0-9a-f]{6}$/i.test(item.type === "text" ? item.color ?? "" : item.bg ?? "")) {
        ui.colour.value = item.type === "text" ? item.color : item.bg;
      }
    }
    const mode = target.classList.contains("osl-handle") ? "resize" : "move";
    drag = {
      id, mode, start: { x: item.x, y: item.y, w: item.w, h: item.h }, sx: event.clientX, sy: event.clientY, moved: false,
      element: /** @type {HTMLElement} */ (ui.stage.querySelector(`.osl-item[data-id="${CSS.escape(id)}"]`)),
    };
    try {
      ui.stage.setPointerCapture(event.pointerId);
    } catch {
      // A synthetic pointer has no capture; the stage still receives its moves.
    }
  });
  on(ui.stage, "pointermove", (event) => {
    if (!drag) return;
    const rect = ui.stage.getBoundingClientRect();
    if (rect.width === 0 || rect.height === 0) return;
    const dx = (event.clientX - drag.sx) / rect.width;
    const dy = (event.clientY - drag.sy) / rect.height;
    const item = slide().items.find((it) => it.id === drag?.id);
    if (!item) return;
    if (drag.mode === "move") Object.assign(item, movedBox(drag.start, dx, dy));
    else Object.assign(item, resizedBox(drag.start, dx, dy));
    drag.moved = true;
    if (drag.element) {
      drag.element.style.left = `${item.x * 100}%`;
      drag.element.style.top = `${item.y * 100}%`;
      drag.element.style.width = `${item.w * 100}%`;
      drag.element.style.height = `${item.h * 100}%`;
    }
  });
  const endDrag = () => {
    if (!drag) return;
    const moved = drag.moved;
    drag = null;
    if (moved) renderAll();
  };
  on(ui.stage, "pointerup", endDrag);
  on(ui.stage, "pointercancel", endDrag);

  on(ui.stage, "dblclick", (event) => {
    const element = /** @type {HTMLElement|null} */ (/** @type {HTMLElement} */ (event.target).closest?.(".osl-item.osl-text"));
    if (!element || element.dataset.id === editingId) return;
    const id = element.dataset.id ?? "";
    editingId = id;
    element.querySelector(".osl-handle")?.remove();
    element.classList.add("editing");
    element.contentEditable = "plaintext-only";
    if (element.contentEditable !== "plaintext-only") element.contentEditable = "true";
    element.focus();
    const range = doc.createRange();
    range.selectNodeContents(element);
    const selection = win.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
    element.addEventListener("blur", () => {
      const item = slide().items.find((it) => it.id === id);
      if (editingId === id) editingId = null;
      if (!item) return;
      item.text = element.innerText.replace(/\n$/, "");
      renderAll();
    }, { once: true, signal });
  });

  // ---- slides ---------------------------------------------------------------------------------
  on(ui.thumbs, "click", (event) => {
    const target = /** @type {HTMLElement} */ (event.target);
    const thumb = /** @type {HTMLElement|null} */ (target.closest(".osl-thumb"));
    if (!thumb) return;
    const index = Number(thumb.dataset.index);
    const act = target.closest("[data-thumb-act]")?.getAttribute("data-thumb-act");
    if (act === "copy") {
      deck.slides.splice(index + 1, 0, copySlide(deck.slides[index]));
      active = index + 1;
    } else if (act === "delete") {
      if (deck.slides.length <= 1) return;
      deck.slides.splice(index, 1);
      if (active > index || active >= deck.slides.length) active = Math.max(0, active - 1);
    } else {
      active = index;
    }
    selectedId = null;
    renderAll();
  });

  const appendSlide = (layout) => {
    deck.slides.push(makeSlide(layout, deck.theme));
    active = deck.slides.length - 1;
    selectedId = null;
    renderAll();
  };
  on($("#oslAddSlideBtn"), "click", () => appendSlide("content"));

  on(ui.notes, "input", () => {
    slide().notes = ui.notes.value;
    save();
  });
  on(ui.title, "input", save);

  // ---- menus ----------------------------------------------------------------------------------
  const closeMenus = () => $$(".osl-menu.open").forEach((menu) => menu.classList.remove("open"));
  for (const title of $$(".osl-menu-title")) {
    on(title, "click", (event) => {
      event.stopPropagation();
      const menu = title.parentElement;
      const wasOpen = menu?.classList.contains("open");
      closeMenus();
      if (!wasOpen) menu?.classList.add("open");
    });
  }
  on(doc, "click", (event) => {
    if (!/** @type {HTMLElement} */ (event.target).closest?.(".osl-menu")) closeMenus();
  });
  const exports = makeExports({ deck: () => deck, pictures: decodedPictures, helpers, win });
  const menuActions = [
    ["data-osl-add", (value) => appendSlide(value)],
    ["data-osl-deck", (value) => {
      deck = makeDeckTemplate(value);
      ui.title.value = deck.title;
      active = 0;
      selectedId = null;
      renderAll();
      toast("Modèle de présentation chargé !");
    }],
    ["data-osl-theme", (value) => changeTheme(value)],
    ["data-osl-exp", (value) => exports.run(value)],
  ];
  for (const [attribute, action] of menuActions) {
    for (const entry of $$(`[${attribute}]`)) {
      on(entry, "click", () => {
        closeMenus();
        action(entry.getAttribute(attribute) ?? "");
      });
    }
  }
  on($("#oslExportPptxBtn"), "click", () => exports.run("pptx"));
  on($("#oslExportPdfBtn"), "click", () => exports.run("pdf"));
  on($("#oslPresentBtn"), "click", () => {
    presenter?.close();
    presenter = openPresenter({ doc, deck, start: active, pictures: decodedPictures(), onClose: () => { presenter = null; } });
  });

  // The engine may drop what a canvas showed while the view was hidden: the thumbnails are drawn
  // again each time the slide list comes back into view.
  let listShown = true;
  const observer = typeof win.ResizeObserver === "function"
    ? new win.ResizeObserver(([entry]) => {
      const shown = entry.contentRect.width > 0;
      if (shown && !listShown) drawThumbs();
      listShown = shown;
    })
    : null;
  observer?.observe(ui.thumbs);

  ui.title.value = deck.title;
  renderAll();

  return {
    destroy() {
      presenter?.close();
      observer?.disconnect();
      controller.abort();
    },
  };
}

export { createSlidesEditor };
