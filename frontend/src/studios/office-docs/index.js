// The word processor module: a rich-text editor on an A4 page with menus, tool bar, outline,
// statistics, local autosave, samples, imports and exports. Built as the classic script
// /modules/office-docs.js, it defines window.renderOfficeDocsTool(root, helpers).

import { collectBlocks, visibleText } from "./blocks.js";
import { documentXml, exportRealDocx } from "./docx-export.js";
import { makeExports } from "./exports.js";
import { htmlToMarkdown } from "./markdown.js";
import { MODULE_HTML } from "./markup.js";
import { escapeText, exportBaseName, frenchDate, normalizeLink, tableSize, textStats, textToParagraphs, titleFromFileName } from "./rules.js";
import { TEMPLATES } from "./samples.js";
import { docxParagraphTexts, replaceInTextNodes } from "./text-edit.js";

const STORAGE_KEY = "velmarix_office_docs_v1";
const DEFAULT_TITLE = "document-sans-titre";
const FORBIDDEN_TAGS = ["style", "iframe", "object", "embed", "form", "input", "button", "textarea", "select", "svg", "math"];

/** @returns {{title?: string, html?: string}|null} */
function readStored() {
  try {
    const value = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? "null");
    return value && typeof value === "object" ? value : null;
  } catch {
    return null;
  }
}

/** @param {HTMLElement} root @param {any} helpers */
function renderOfficeDocsTool(root, helpers) {
  root.innerHTML = MODULE_HTML;
  const $ = (/** @type {string} */ sel) => /** @type {any} */ (root.querySelector(sel));
  const editor = /** @type {HTMLElement} */ ($("#odEditor"));
  const titleInput = /** @type {HTMLInputElement} */ ($("#odDocTitle"));
  const fontSelect = /** @type {HTMLSelectElement} */ ($("#odFontName"));
  const toast = (/** @type {string} */ text) => helpers.showToast?.(text);

  const stored = readStored();
  titleInput.value = typeof stored?.title === "string" && stored.title ? stored.title : DEFAULT_TITLE;
  editor.innerHTML = typeof stored?.html === "string" ? stored.html : TEMPLATES.blank.html;
  editor.style.lineHeight = "1.6";

  function updateOutlineAndStats() {
    $("#odWordStats").textContent = textStats(visibleText(editor)).label;
    const list = $("#odOutlineList");
    const headings = Array.from(editor.querySelectorAll("h1, h2, h3"));
    if (headings.length === 0) {
      list.textContent = "Ajoutez un Titre 1 ou 2 pour créer le sommaire automatique.";
    } else {
      list.replaceChildren(...headings.map((heading) => {
        const level = Number(heading.tagName[1]);
        const button = document.createElement("button");
        button.type = "button";
        button.className = "od-outline-item";
        button.style.paddingLeft = `${[6, 16, 26][level - 1]}px`;
        if (level === 1) button.style.fontWeight = "700";
        button.textContent = (heading.textContent ?? "").trim().slice(0, 42) || "Titre";
        button.addEventListener("click", () => heading.scrollIntoView({ behavior: "smooth", block: "center" }));
        return button;
      }));
    }
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify({ title: titleInput.value.trim() || "document", html: editor.innerHTML }));
    } catch {
      // A full or refused storage only loses the autosave; the editor keeps its content.
    }
  }

  /** @param {string} command @param {string} [value] */
  function run(command, value) {
    editor.focus();
    try {
      document.execCommand(command, false, value);
    } catch {
      // An editing command the engine refuses changes nothing.
    }
    updateOutlineAndStats();
  }

  /** @param {string} html */
  function insertHtml(html) {
    run("insertHTML", html);
  }

  const closeMenus = () => root.querySelectorAll(".od-menu.open").forEach((menu) => menu.classList.remove("open"));

  /** @param {keyof typeof TEMPLATES} key */
  function loadSample(key) {
    const sample = TEMPLATES[key];
    if (!sample) return;
    closeMenus();
    titleInput.value = sample.name;
    editor.innerHTML = sample.html;
    updateOutlineAndStats();
    toast("Modèle chargé !");
  }

  function insertTable() {
    const rowsTyped = window.prompt("Nombre de lignes (ex: 4) :", "4");
    if (rowsTyped === null) return;
    const colsTyped = window.prompt("Nombre de colonnes (ex: 3) :", "3");
    if (colsTyped === null) return;
    const { rows, cols } = tableSize(rowsTyped, colsTyped);
    const cell = 'style="border:1px solid #cbd5e1;padding:8px"';
    const head = Array.from({ length: cols }, (_, i) => `<th style="background:#1d4ed8;color:#ffffff;border:1px solid #cbd5e1;padding:8px">Colonne ${i + 1}</th>`).join("");
    const body = Array.from({ length: rows - 1 }, () => `<tr>${`<td ${cell}><br></td>`.repeat(cols)}</tr>`).join("");
    insertHtml(`<table style="width:100%;border-collapse:collapse"><tbody><tr>${head}</tr>${body}</tbody></table><p><br></p>`);
  }

  function insertLink() {
    const typed = window.prompt("URL du lien :", "https://");
    const address = normalizeLink(typed);
    if (address) run("createLink", address);
  }

  const actions = {
    import: () => $("#odImportInput").click(),
    find: () => {
      const bar = $("#odFindBar");
      bar.hidden = !bar.hidden;
      if (!bar.hidden) $("#odFindInput").focus();
    },
    table: insertTable,
    link: insertLink,
    image: () => $("#odImageInput").click(),
    checklist: () => insertHtml("<ul><li>☐ Élément à faire</li><li>☐ Deuxième étape</li></ul>"),
    date: () => run("insertText", frenchDate()),
    pagebreak: () => insertHtml('<div class="od-page-break" style="page-break-after:always;border-top:2px dashed #94a3b8;margin:16px 0"></div><p><br></p>'),
    gallery: () => {
      closeMenus();
      const open = /** @type {any} */ (window).voneOpenDocTemplates;
      if (typeof open === "function") open();
    },
  };

  const { doExport, printDoc } = makeExports({ editor, title: () => titleInput.value, helpers, win: window });

  root.addEventListener("click", (event) => {
    const target = /** @type {HTMLElement} */ (event.target);
    const menuTitle = target.closest(".od-menu-title");
    if (menuTitle) {
      const menu = menuTitle.parentElement;
      const wasOpen = menu?.classList.contains("open");
      closeMenus();
      if (!wasOpen) menu?.classList.add("open");
      return;
    }
    const button = target.closest("button");
    if (!button) return closeMenus();
    const { odCmd, odAct, odTpl, odExport } = button.dataset;
    if (odCmd || odAct || odExport) closeMenus();
    if (odCmd) run(odCmd);
    else if (odAct) actions[/** @type {keyof typeof actions} */ (odAct)]?.();
    else if (odTpl) loadSample(/** @type {keyof typeof TEMPLATES} */ (odTpl));
    else if (odExport) doExport(odExport);
  });
  // Tool-bar buttons keep the editor's selection: they take no focus on press.
  root.querySelector(".od-toolbar")?.addEventListener("mousedown", (event) => {
    if (/** @type {HTMLElement} */ (event.target).closest("button")) event.preventDefault();
  });
  document.addEventListener("click", (event) => {
    if (!root.contains(/** @type {Node} */ (event.target))) closeMenus();
  });

  $("#odBlockStyle").addEventListener("change", (/** @type {Event} */ e) => run("formatBlock", /** @type {HTMLSelectElement} */ (e.target).value));
  fontSelect.addEventListener("change", () => run("fontName", fontSelect.value));
  $("#odFontSize").addEventListener("change", (/** @type {Event} */ e) => run("fontSize", /** @type {HTMLSelectElement} */ (e.target).value));
  $("#odForeColor").addEventListener("input", (/** @type {Event} */ e) => run("foreColor", /** @type {HTMLInputElement} */ (e.target).value));
  $("#odHiliteColor").addEventListener("input", (/** @type {Event} */ e) => run("hiliteColor", /** @type {HTMLInputElement} */ (e.target).value));
  $("#odLineHeight").addEventListener("change", (/** @type {Event} */ e) => {
    editor.style.lineHeight = /** @type {HTMLSelectElement} */ (e.target).value;
  });
  editor.addEventListener("input", updateOutlineAndStats);
  titleInput.addEventListener("input", updateOutlineAndStats);

  $("#odReplaceAllBtn").addEventListener("click", () => {
    const find = $("#odFindInput").value;
    if (!find) return;
    const count = replaceInTextNodes(editor, find, $("#odReplaceInput").value);
    updateOutlineAndStats();
    toast(`${count} occurrence(s) remplacée(s).`);
  });
  $("#odFindCloseBtn").addEventListener("click", () => {
    $("#odFindBar").hidden = true;
  });

  const fullscreen = $("#odFullscreenBtn");
  fullscreen.addEventListener("click", () => {
    const on = $("#odShell").classList.toggle("is-fullscreen");
    document.documentElement.style.overflow = on ? "hidden" : "";
    fullscreen.textContent = on ? "✕ Quitter plein écran" : "⛶ Plein écran";
  });
  $("#odOutlineToggle").addEventListener("click", () => $("#odOutline").classList.toggle("od-hidden"));

  $("#odImageInput").addEventListener("change", () => {
    const input = $("#odImageInput");
    const file = input.files?.[0];
    if (!file) return;
    const reader = new FileReader();
    reader.onload = () => insertHtml(`<p><img src="${escapeText(reader.result)}" style="max-width:100%;border-radius:6px" alt=""></p>`);
    reader.readAsDataURL(file);
    input.value = "";
  });

  $("#odImportInput").addEventListener("change", async () => {
    const input = $("#odImportInput");
    const file = input.files?.[0];
    if (!file) return;
    titleInput.value = titleFromFileName(file.name);
    try {
      await importFile(file);
    } finally {
      input.value = "";
      updateOutlineAndStats();
    }
  });

  /** @param {File} file */
  async function importFile(file) {
    const lower = file.name.toLowerCase();
    const JSZip = lower.endsWith(".docx") ? await helpers.loadLibrary?.("jszip").catch(() => null) : null;
    if (JSZip) {
      try {
        const zip = await JSZip.loadAsync(await file.arrayBuffer());
        const part = zip.file("word/document.xml");
        if (!part) return;
        const texts = docxParagraphTexts(await part.async("string")).filter((text) => text.trim());
        editor.innerHTML = texts.map((text) => `<p>${escapeText(text)}</p>`).join("") || "<p><br></p>";
        toast("Fichier Word (.docx) importé !");
      } catch {
        toast("Impossible de lire ce .docx.");
      }
      return;
    }
    const text = await file.text();
    if (lower.endsWith(".html") || lower.endsWith(".htm")) {
      const purify = /** @type {any} */ (window).DOMPurify;
      const clean = purify ? purify.sanitize(text, { USE_PROFILES: { html: true }, FORBID_TAGS: FORBIDDEN_TAGS }) : "";
      editor.innerHTML = clean || "<p><br></p>";
    } else {
      editor.innerHTML = textToParagraphs(text);
    }
    toast("Document importé localement !");
  }

  updateOutlineAndStats();
}

/** @type {any} */ (window).renderOfficeDocsTool = renderOfficeDocsTool;
// The module's pure parts, for the tests that run in the real program.
/** @type {any} */ (window).__DOCS_CORE__ = Object.freeze({
  collectBlocks, documentXml, exportBaseName, exportRealDocx, htmlToMarkdown, normalizeLink,
  replaceInTextNodes, tableSize, textStats, textToParagraphs, docxParagraphTexts,
});
