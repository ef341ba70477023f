// Helpers that add items over the document: today's date, the paraphe on every page, redaction of
// keywords, e-mail addresses and telephone numbers, and the list and text summary of annotations.

import { A4_PT, PAGE_PX, pushUndo, uid } from "./core.js";
import { annotationEntries, annotationSummary, emailMatcher, keywordMatcher, phoneMatcher, redactionBox } from "./tools-core.js";

/** @param {HTMLElement} root @param {any} helpers @param {any} api */
export function createPageHelpers(root, helpers, api) {
  const { state } = api;
  const $ = (/** @type {string} */ sel) => /** @type {any} */ (root.querySelector(sel));
  const toast = api.toast;

  function insertTodayDate() {
    const target = state.pages[state.activePageIdx];
    if (!target) return;
    let text;
    try { text = new Date().toLocaleDateString(document.documentElement.lang || "fr-FR"); } catch { text = new Date().toLocaleDateString("fr-FR"); }
    const s = state.styleState;
    const item = {
      id: uid(), type: "text", x: 0.68, y: 0.08, text, sizeNorm: s.size / PAGE_PX, color: s.color, fontFamily: s.fontFamily,
      bold: s.bold, italic: s.italic, underline: s.underline, align: "left", rotDeg: 0, textBg: true, opacity: 1,
    };
    pushUndo(target);
    target.items.push(item);
    state.selectedId = item.id;
    api.redrawOverlay();
    toast("Date du jour insérée ! Déplacez-la où vous voulez.");
  }

  function parapheAllPages() {
    const answer = window.prompt("Initiales / Paraphe à apposer en bas de chaque page :", "J.D.");
    const initials = answer?.trim();
    if (!initials) return;
    for (const page of state.pages) {
      pushUndo(page);
      page.items.push({
        id: uid(), type: "text", x: 0.84, y: 0.92, text: initials, sizeNorm: 20 / PAGE_PX, color: "#1d4ed8",
        fontFamily: "Segoe Script, Brush Script MT, cursive", bold: true, italic: true, underline: false, align: "right",
        rotDeg: -6, textBg: false, opacity: 0.92,
      });
    }
    api.redrawOverlay();
    api.renderThumbnails();
    toast(`Paraphe "${initials}" apposé sur ${state.pages.length} page(s) !`);
  }

  async function autoRedactByMatcher(matches, label) {
    const pdfjsLib = /** @type {any} */ (window).pdfjsLib;
    let hits = 0;
    let pagesHit = 0;
    for (const page of state.pages) {
      if (page.blankA4 || page.sourceIdx < 0) continue;
      try {
        const pdfPage = await state.sources[page.sourceIdx].pdfJsDoc.getPage(page.origIndex + 1);
        const viewport = pdfPage.getViewport({ scale: 1, rotation: ((pdfPage.rotate || 0) + page.extraRot) % 360 });
        const content = await pdfPage.getTextContent();
        let first = true;
        for (const run of content.items) {
          if (!run.str || !matches(run.str)) continue;
          if (first) { pushUndo(page); pagesHit += 1; first = false; }
          const tx = pdfjsLib.Util.transform(viewport.transform, run.transform);
          page.items.push({ id: uid(), type: "blackout", ...redactionBox(tx, run.width, viewport.width, viewport.height), opacity: 1 });
          hits += 1;
        }
      } catch {
        // A page whose text cannot be read has nothing to redact.
      }
    }
    if (!hits) {
      toast(`Aucune occurrence trouvée pour ${label}.`);
      return;
    }
    api.redrawOverlay();
    api.renderThumbnails();
    toast(`${hits} zone(s) biffée(s) sur ${pagesHit} page(s) ! L’aplatissement 200 DPI détruira le texte à l’export.`);
  }

  function redactWord() {
    const query = String($("#psRedactQuery").value);
    const matcher = keywordMatcher(query);
    if (!matcher) {
      toast("Entrez un mot ou motif à biffer.");
      return;
    }
    autoRedactByMatcher(matcher, `"${query.trim().toLowerCase()}"`);
  }
  const redactEmails = () => autoRedactByMatcher(emailMatcher, "les adresses e-mail");
  const redactPhones = () => autoRedactByMatcher(phoneMatcher, "les numéros de téléphone");

  /** Page sizes in points for the measurement labels: the active page as shown, A4 for the others. */
  const pagePts = () => state.pages.map((_, i) => (i === state.activePageIdx ? state.currentPagePt : A4_PT));

  function refreshCommentsList() {
    const list = $("#psCommentsList");
    if (!list) return;
    const entries = annotationEntries(state.pages, pagePts());
    if (!entries.length) {
      const empty = document.createElement("div");
      empty.className = "ps-hint";
      empty.textContent = "Aucune annotation.";
      list.replaceChildren(empty);
      return;
    }
    list.replaceChildren(...entries.map((entry) => {
      const row = document.createElement("button");
      row.type = "button";
      row.className = "ps-comment-row";
      row.textContent = entry.row;
      row.addEventListener("click", () => api.goToPage(entry.pageIdx));
      return row;
    }));
  }

  async function exportComments() {
    const entries = annotationEntries(state.pages, pagePts());
    if (!entries.length) {
      toast("Aucune annotation à exporter.");
      return;
    }
    const text = annotationSummary(entries, state.baseName, new Date().toLocaleString("fr-FR"));
    await helpers.downloadBlob(new Blob([text], { type: "text/plain;charset=utf-8" }), `${state.baseName}-commentaires.txt`);
    toast(`${entries.length} annotation(s) exportée(s) en .TXT !`);
  }

  $("#psRedactWordBtn").addEventListener("click", redactWord);
  $("#psRedactEmailsBtn").addEventListener("click", redactEmails);
  $("#psRedactPhonesBtn").addEventListener("click", redactPhones);
  $("#psExportCommentsBtn").addEventListener("click", exportComments);

  return { insertTodayDate, parapheAllPages, autoRedactByMatcher, redactEmails, redactPhones, refreshCommentsList, exportComments };
}
