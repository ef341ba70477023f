// The PDF studio's view: the studio module (modules/pdf-studio.js) fills the section with its own
// markup. The module is loaded before the view is built; without its global the view stays empty.

/** The pdf view, for the shell's view table. */
const pdfView = Object.freeze({
  /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
  build(section, ctx) {
    const render = /** @type {any} */ (window).renderPdfStudioPro;
    if (typeof render === "function") render(section, ctx.helpers);
  },
});

export { pdfView };
