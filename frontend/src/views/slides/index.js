// The slides view: a bar for opening PowerPoint files and choosing the display font over the
// presentation module. Opening a .pptx is the view's only back-end call; the module does the rest.
import "./slides.css";
import { autoInstallFonts, fillFontSelect } from "../../services/index.js";
import { el } from "../../services/dom.js";
import { DECK_KEY, deckFromPptx, openedToast } from "./slides-logic.js";

const PPTX_FILTER = [{ name: "Présentation PowerPoint (.pptx)", extensions: ["pptx"] }];

/**
 * Reads a .pptx through the back end, stores it as the deck and rebuilds the view from it.
 * @param {string} path @param {any} ctx
 */
async function openPptxPath(path, ctx) {
  let reply;
  try {
    reply = await ctx.backend.readPptxmaison(path);
  } catch (error) {
    ctx.showToast(`Impossible d’ouvrir cette présentation : ${error}`);
    return;
  }
  const deck = deckFromPptx(reply);
  try {
    localStorage.setItem(DECK_KEY, JSON.stringify(deck));
  } catch {
    // A refused write leaves the previous deck; the view still shows what was stored.
  }
  ctx.rebuild();
  ctx.showToast(openedToast(deck));
  const fonts = Array.isArray(reply?.fonts) ? reply.fonts : [];
  if (fonts.length > 0) autoInstallFonts(fonts, ctx.showToast).catch(() => {});
}

/** @param {HTMLElement} section @param {any} ctx */
function build(section, ctx) {
  const openBtn = el("button", { type: "button", id: "rPptOpen", class: "vone-btn vone-btn-primary" }, "📂 Ouvrir un diaporama PowerPoint (.pptx)");
  const font = /** @type {HTMLSelectElement} */ (el("select", { id: "rPptFont", class: "vone-select vsl-font", title: "Police du diaporama", "aria-label": "Police du diaporama" }));
  const hint = el("span", { id: "rPptPerf", class: "vsl-hint" }, "Présentations 16:9 plein écran");
  const inner = el("div", { id: "rPptInner", class: "vsl-module" });
  section.replaceChildren(el("div", { class: "vsl-slides" }, el("div", { class: "vsl-bar" }, openBtn, font, hint), inner));

  const render = /** @type {any} */ (window).renderOfficeSlidesTool;
  const editor = typeof render === "function" ? render(inner, ctx.helpers) : null;

  openBtn.addEventListener("click", async () => {
    if (openBtn.disabled) return;
    openBtn.disabled = true;
    try {
      const paths = (await ctx.backend.pickFile?.(PPTX_FILTER)) ?? [];
      if (paths.length > 0) await openPptxPath(paths[0], ctx);
    } finally {
      openBtn.disabled = false;
    }
  });

  fillFontSelect(font, (family) => {
    const stage = /** @type {HTMLElement|null} */ (inner.querySelector("#oslStage"));
    if (stage) stage.style.fontFamily = `"${family}", Inter, "Segoe UI", sans-serif`;
    ctx.showToast(`Police « ${family} » appliquée au diaporama !`);
  });

  return {
    destroy() {
      editor?.destroy?.();
    },
  };
}

const slidesView = { build, openPptxPath };

export { slidesView };
