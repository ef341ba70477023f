// The page's own exports of the document: print, .docx, .html, .md and .txt.

import { exportRealDocx } from "./docx-export.js";
import { htmlToMarkdown } from "./markdown.js";
import { visibleText } from "./blocks.js";
import { escapeText, exportBaseName } from "./rules.js";

const TABLE_CSS = (padding) => `table{width:100%;border-collapse:collapse}td,th{border:1px solid #cbd5e1;padding:${padding}px}img{max-width:100%}`;

/** @param {string} base @param {string} bodyHtml @param {string} lineHeight */
function printPage(base, bodyHtml, lineHeight) {
  return `<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"><title>${escapeText(base)}</title><style>@page{size:A4;margin:20mm;}body{font-family:Inter,Arial,sans-serif;color:#0f172a;line-height:${lineHeight || "1.6"}}${TABLE_CSS(7)}h1,h2,h3{page-break-after:avoid}</style></head><body>${bodyHtml}</body></html>`;
}

/** @param {string} base @param {string} bodyHtml */
function htmlPage(base, bodyHtml) {
  return `<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"><title>${escapeText(base)}</title><style>body{max-width:820px;margin:40px auto;padding:0 20px;font-family:Inter,Arial,sans-serif;color:#0f172a;line-height:1.6}${TABLE_CSS(8)}</style></head><body>${bodyHtml}</body></html>`;
}

/**
 * @param {{editor: HTMLElement, title: () => string, helpers: any, win: Window}} env
 */
function makeExports({ editor, title, helpers, win }) {
  const save = (blob, name, message) => {
    helpers.downloadBlob(blob, name);
    helpers.showToast(message);
    helpers.incrementProcessed?.(1);
  };

  function printDoc() {
    const doc = win.document;
    const frame = doc.createElement("iframe");
    frame.className = "od-print-frame";
    frame.setAttribute("aria-hidden", "true");
    doc.body.appendChild(frame);
    const frameDoc = frame.contentDocument;
    if (!frameDoc) return;
    frameDoc.open();
    frameDoc.write(printPage(exportBaseName(title()), editor.innerHTML, editor.style.lineHeight));
    frameDoc.close();
    win.setTimeout(() => {
      frame.contentWindow?.focus();
      frame.contentWindow?.print();
      win.setTimeout(() => frame.remove(), 2000);
    }, 250);
    helpers.incrementProcessed?.(1);
  }

  /** @param {string} format */
  async function doExport(format) {
    const base = exportBaseName(title());
    if (format === "pdf") return printDoc();
    if (format === "docx") {
      let blob;
      try {
        blob = await exportRealDocx(editor, await helpers.loadLibrary?.("jszip").catch(() => null));
      } catch (error) {
        console.error(error);
        helpers.showToast("Erreur export .docx.");
        return;
      }
      return save(blob, `${base}.docx`, "Document Word (.docx) téléchargé !");
    }
    if (format === "html") {
      return save(new Blob([htmlPage(base, editor.innerHTML)], { type: "text/html;charset=utf-8" }), `${base}.html`, "Page HTML téléchargée !");
    }
    if (format === "md") {
      return save(new Blob([htmlToMarkdown(editor)], { type: "text/markdown;charset=utf-8" }), `${base}.md`, "Fichier Markdown (.md) téléchargé !");
    }
    if (format === "txt") {
      return save(new Blob([visibleText(editor)], { type: "text/plain;charset=utf-8" }), `${base}.txt`, "Fichier Texte (.txt) téléchargé !");
    }
  }

  return { doExport, printDoc };
}

export { htmlPage, makeExports, printPage };
