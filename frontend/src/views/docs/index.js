// The docs view: a banner over the word processor module with what needs the back end — opening
// and saving .docx files, the fonts documents name and the template library.
import "./docs.css";
import { autoInstallFonts, fillFontSelect, helpersFor, sanitizeHtml } from "../../services/index.js";
import { el } from "../../services/dom.js";
import { collectBlocks } from "../../studios/office-docs/blocks.js";
import { openTemplateLibrary, publishTemplatesCore, refreshTemplateCatalogue } from "../templates/index.js";
import { openedStatus, saveName } from "./docs-logic.js";

const INITIAL_STATUS = "33 polices libres + 220+ modèles CV & Ombrelis";
const DOCX_FILTER = [{ name: "Document Word (.docx)", extensions: ["docx"] }];

/** The docs view, for the shell's view table. */
function createDocsView() {
  /** @param {HTMLElement} section @param {any} ctx */
  function build(section, ctx) {
    const status = el("span", { id: "rDocPerf", class: "vd-status" }, INITIAL_STATUS);
    const openBtn = el("button", { type: "button", id: "rDocOpenBtn", class: "vone-btn vone-btn-primary" }, "📂 Ouvrir un fichier Word (.docx)");
    const saveBtn = el("button", { type: "button", id: "rDocSaveBtn", class: "vone-btn" }, "💾 Enregistrer en Word (.docx)");
    const templatesBtn = el("button", { type: "button", id: "rDocTemplatesBtn", class: "vone-btn" }, "📚 Modèles (CV, Classiques & Ombrelis)");
    const inner = el("div", { class: "vd-module" });
    section.replaceChildren(el("div", { class: "vd-docs" },
      el("div", { class: "vd-banner" }, openBtn, saveBtn, templatesBtn, status), inner));

    const render = /** @type {any} */ (window).renderOfficeDocsTool;
    if (typeof render === "function") render(inner, helpersFor(inner));
    const editor = () => /** @type {HTMLElement|null} */ (inner.querySelector("#odEditor"));
    const titleInput = () => /** @type {HTMLInputElement|null} */ (inner.querySelector("#odDocTitle"));
    const fontSelect = () => /** @type {HTMLSelectElement|null} */ (inner.querySelector("#odFontName"));

    /** Puts a title and HTML from outside into the editor, cleaned, and lets the module follow. */
    function replaceDocument(title, html) {
      const target = editor();
      const field = titleInput();
      if (!target || !field) return;
      field.value = String(title ?? "");
      target.innerHTML = sanitizeHtml(String(html ?? ""), false);
      target.dispatchEvent(new Event("input", { bubbles: true }));
    }

    // The template library hands its document to the editor through the same cleaning as a file.
    function openTemplates() {
      openTemplateLibrary({ showToast: ctx.showToast, onSelectTemplate: ({ title, html }) => replaceDocument(title, html) });
    }
    publishTemplatesCore();
    refreshTemplateCatalogue();
    /** @type {any} */ (window).voneOpenDocTemplates = openTemplates;
    templatesBtn.addEventListener("click", openTemplates);

    /** Runs a command of a banner button with the button disabled, so a second click starts nothing. */
    const guardedClick = (button, action) => button.addEventListener("click", async () => {
      if (button.disabled) return;
      button.disabled = true;
      try {
        await action();
      } finally {
        button.disabled = false;
      }
    });

    async function openDocxFile(path) {
      let reply;
      try {
        reply = await ctx.backend.readDocxmaison(path);
      } catch (error) {
        ctx.showToast(`Impossible d’ouvrir ce document Word : ${error}`);
        return;
      }
      const fonts = Array.isArray(reply?.fonts) ? reply.fonts : [];
      if (fonts.length > 0) autoInstallFonts(fonts, ctx.showToast).catch(() => {});
      replaceDocument(reply?.title ?? "", reply?.html ?? "");
      status.textContent = openedStatus(reply);
      ctx.showToast(`Document « ${reply?.title ?? ""} » ouvert !`);
    }

    guardedClick(openBtn, async () => {
      const paths = await ctx.backend.pickFile?.(DOCX_FILTER) ?? [];
      if (paths.length > 0) await openDocxFile(paths[0]);
    });

    guardedClick(saveBtn, async () => {
      const target = editor();
      if (!target) return;
      const name = saveName(titleInput()?.value);
      const font = fontSelect()?.value ?? "";
      const path = await ctx.backend.saveFilePath(`${name}.docx`, DOCX_FILTER);
      if (!path) return;
      try {
        await ctx.backend.writeDocxmaison(path, collectBlocks(target, font));
      } catch (error) {
        ctx.showToast(`Impossible d’enregistrer le fichier : ${error}`);
        return;
      }
      ctx.showToast("Document Word (.docx) enregistré avec succès !");
    });

    const select = fontSelect();
    if (select) {
      fillFontSelect(select, (family) => {
        editor()?.focus();
        try {
          document.execCommand("fontName", false, family);
        } catch {
          // The font stays selected for the next text even when the selection refuses it.
        }
        ctx.showToast(`Police « ${family} » prête !`);
      });
    }

    return { openDocxFile };
  }

  return { build };
}

export { createDocsView };
