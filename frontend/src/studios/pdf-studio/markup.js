// The studio's fixed markup. It holds only the product's own texts; everything that comes from
// files is set later as text.

import { FONTS } from "./core.js";

const MENUS = [
  ["Fichier", [["new-blank", "Nouveau document vierge"], ["open-new", "Ouvrir…"], ["insert-files", "Insérer des fichiers…"], ["paste-page", "Coller comme page"], ["print", "Imprimer"], ["export-pdf", "Exporter en PDF"], ["export-docx", "Exporter en Word (.docx)"], ["export-xlsx", "Exporter en Excel (.xlsx)"], ["export-pptx", "Exporter en PowerPoint (.pptx)"], ["export-zip", "Exporter en images (ZIP)"]]],
  ["Édition", [["undo", "Annuler"], ["redo", "Rétablir"], ["dup-item", "Dupliquer l’élément"], ["del-item", "Supprimer l’élément"], ["bring-front", "Premier plan"], ["send-back", "Arrière-plan"], ["focus-search", "Rechercher…"], ["clear-page", "Effacer les annotations de la page"]]],
  ["Affichage", [["fullscreen", "Plein écran"], ["zoom-fit", "Ajuster à la largeur"], ["zoom-100", "Zoom 100 %"], ["toggle-rulers", "Règles"], ["toggle-grid", "Grille"], ["toggle-left", "Panneau des pages"], ["toggle-right", "Inspecteur"]]],
  ["Insertion", [["mode-text", "Texte"], ["mode-edit-text", "Modifier le texte"], ["mode-sig", "Signature"], ["mode-image", "Image"], ["mode-stamp", "Tampon"], ["mode-link", "Lien"], ["mode-note", "Note"], ["insert-table", "Tableau"], ["insert-chart", "Graphique"], ["insert-date", "Date"], ["paraphe-all", "Parapher toutes les pages"], ["add-page-blank", "Page blanche"], ["add-page-lined", "Page lignée"], ["add-page-grid", "Page quadrillée"]]],
  ["Format", [["fmt-bold", "Gras"], ["fmt-italic", "Italique"], ["fmt-underline", "Souligné"], ["align-left", "Aligner à gauche"], ["align-center", "Centrer"], ["align-right", "Aligner à droite"], ["center-h", "Centrer l’élément horizontalement"], ["rotate-page", "Pivoter la page"]]],
  ["Outils Pro", [["tab-pro-ocr", "OCR de la page"], ["tab-pro", "Scinder le document"], ["tab-pro", "Comparer deux PDF"], ["tab-pro", "Contrôle avant impression"], ["tab-doc", "En-têtes et numérotation Bates"], ["tab-doc", "Pièces jointes et zone de rognage"]]],
  ["Sécurité", [["tab-sec", "Protection et signature"], ["redact-emails", "Caviarder les e-mails"], ["redact-phones", "Caviarder les téléphones"], ["tab-doc", "Filigrane"], ["sanitize", "Purger le document"]]],
];

const menuHtml = MENUS.map(([title, entries]) => `<div class="ps-menu"><button type="button" class="ps-menu-title">${title}</button><div class="ps-menu-list">${
  entries.map(([act, label]) => `<button type="button" data-menu-act="${act}">${label}</button>`).join("")}</div></div>`).join("");

const fontOptions = FONTS.map((font) => `<option value="${font.value}">${font.barLabel}</option>`).join("");

export const MODULE_HTML = `
<div class="ps-root">
<div id="psUploadWrap" class="ps-upload">
  <div id="psDrop" class="ps-drop" role="button" tabindex="0">
    <div class="ps-drop-icon">📄</div>
    <h2>Ouvrir un PDF, des Images ou du Texte dans le Studio Pro</h2>
    <p class="ps-hint">Glissez vos fichiers ici ou cliquez pour choisir (PDF, images, .txt, .md)</p>
    <input id="psInput" type="file" accept="application/pdf,image/*,.txt,.md" multiple hidden>
  </div>
  <div class="ps-cards">
    <button type="button" class="ps-card" id="psCreateBlankBtn">📄<span>Document vierge (A4)</span></button>
    <button type="button" class="ps-card" data-gdoc-tpl="letter">✉️<span>Lettre officielle</span></button>
    <button type="button" class="ps-card" data-gdoc-tpl="contract">🤝<span>Contrat / Accord</span></button>
    <button type="button" class="ps-card" data-gdoc-tpl="notes">📝<span>Compte-rendu ligné</span></button>
    <button type="button" class="ps-card" data-gdoc-tpl="table">📊<span>Tableau / Budget</span></button>
    <button type="button" class="ps-card" id="psPasteClipBtn">📋<span>Depuis le Presse-papiers</span></button>
  </div>
</div>
<div id="psStudio" class="ps-studio" hidden>
  <div class="ps-header">
    <input id="psDocNameInput" class="ps-docname" value="nouveau-document" aria-label="Nom du document">
    <span class="ps-pill">✓ 100 % Local • Hors-ligne</span>
    <div id="psMenuBar" class="ps-menubar">${menuHtml}</div>
    <div class="ps-header-actions">
      <button type="button" class="ps-hbtn" id="psOpenNewBtn">📂 Ouvrir</button>
      <button type="button" class="ps-hbtn" id="psAppendBtn">+ Insérer</button>
      <input id="psAppendPdfInput" type="file" accept="application/pdf,image/*,.txt" multiple hidden>
      <button type="button" class="ps-hbtn" id="psPastePageBtn">📋 Coller</button>
      <button type="button" class="ps-hbtn" id="psPrintBtn">🖨 Imprimer</button>
      <button type="button" class="ps-hbtn" id="psFullscreenBtn">⛶ Plein écran</button>
      <button type="button" class="ps-hbtn ps-primary" id="psExportPdfBtn">⬇ Exporter</button>
    </div>
  </div>
  <div class="ps-fmtbar">
    <button type="button" id="psUndoBtn" title="Annuler" disabled>↶</button>
    <button type="button" id="psRedoBtn" title="Rétablir" disabled>↷</button>
    <span class="ps-sep"></span>
    <button type="button" id="psZoomOut" title="Zoom arrière">−</button>
    <span id="psZoomLabel" class="ps-zoom">100%</span>
    <button type="button" id="psZoomIn" title="Zoom avant">+</button>
    <button type="button" id="psZoomFitBtn" title="Ajuster à la largeur">↔</button>
    <span class="ps-sep"></span>
    <select id="psTopFont" class="ps-select">${fontOptions}</select>
    <button type="button" id="psSizeDecBtn">A−</button><span id="psTopSizeVal">18</span><button type="button" id="psSizeIncBtn">A+</button>
    <button type="button" id="psTopBoldBtn"><b>G</b></button>
    <button type="button" id="psTopItalicBtn"><i>I</i></button>
    <button type="button" id="psTopUnderlineBtn"><u>S</u></button>
    <button type="button" id="psTopTextBgBtn" title="Fond blanc">▭</button>
    <input type="color" id="psTopColor" value="#111827">
    <button type="button" data-talign="left">⯇</button><button type="button" data-talign="center">≡</button><button type="button" data-talign="right">⯈</button>
    <button type="button" id="psGridToggleBtn">⊞ Grille</button>
    <span class="ps-sep"></span>
    <input id="psSearchInput" class="ps-search" placeholder="Rechercher texte…">
    <button type="button" id="psSearchBtn">🔍</button>
    <span id="psSearchCount" class="ps-hint"></span>
    <select id="psPageFormat" class="ps-select"><option value="original">Format d’origine</option><option value="a4">A4</option><option value="letter">Lettre US</option></select>
    <select id="psExportFormat" class="ps-select"><option value="pdf">PDF</option><option value="docx">Word</option><option value="xlsx">Excel</option><option value="pptx">PowerPoint</option><option value="zip-png">Images (ZIP)</option></select>
  </div>
  <div id="psToolsBar" class="ps-toolsbar"></div>
  <div id="psSigDrawer" class="ps-sigdrawer" hidden></div>
  <div id="psMobileTabs" class="ps-mobile-tabs">
    <button type="button" data-pane="editor">📄 Éditeur</button><button type="button" data-pane="pages">📑 Pages</button><button type="button" data-pane="props">⚙ Pro / Options</button>
  </div>
  <div id="psStudioBody" class="ps-body" data-mobile-pane="editor">
    <aside class="ps-left">
      <div class="ps-left-head"><span id="psPagesCount">Pages (0)</span>
        <select id="psNewPageStyle" class="ps-select"><option value="blank">Blanche</option><option value="lined">Lignée</option><option value="grid">Quadrillée</option><option value="dots">Points</option></select>
        <button type="button" id="psAddBlankPage" title="Ajouter une page">+</button></div>
      <div id="psThumbsList" class="ps-thumbs"></div>
    </aside>
    <main id="psViewport" class="ps-viewport">
      <div class="ps-rulers-row"><div class="ps-ruler-corner"></div><div id="psRulerHWrap"><canvas id="psRulerH" height="20"></canvas></div></div>
      <div class="ps-page-row"><canvas id="psRulerV" width="20"></canvas>
        <div id="psCanvasWrap" class="ps-canvas-wrap"><canvas id="psBaseCanvas"></canvas><canvas id="psOverlayCanvas"></canvas></div></div>
    </main>
    <aside class="ps-right">
      <div class="ps-itabs"><button type="button" data-itab="props" class="active">Style</button><button type="button" data-itab="doc">Mise en p.</button><button type="button" data-itab="sec">Sécurité</button><button type="button" data-itab="pro">Pro</button></div>
      <div id="psInspectorProps" class="ps-ipanel"></div>
      <div id="psInspectorDoc" class="ps-ipanel" hidden>
        <label>Titre <input id="psMetaTitle" class="ps-input"></label>
        <label>Auteur <input id="psMetaAuthor" class="ps-input"></label>
        <label>Sujet <input id="psMetaSubject" class="ps-input"></label>
        <div id="psFormsSection" hidden><h4>Champs formulaire détectés</h4><div id="psFormsList"></div></div>
      </div>
      <div id="psInspectorSec" class="ps-ipanel" hidden></div>
      <div id="psInspectorPro" class="ps-ipanel" hidden><textarea id="psOcrText" class="ps-input" hidden></textarea><div id="psCompareResult" hidden></div><div id="psPreflightResult" hidden></div></div>
    </aside>
  </div>
  <div id="psStatusBar" class="ps-status">
    <button type="button" id="psPrevPageBtn">◀</button><span id="psStatusPage">Page 1 / 1</span><button type="button" id="psNextPageBtn">▶</button>
    <span id="psStatusDims">210 × 297 mm</span><span id="psStatusItems">0 élément(s)</span>
    <button type="button" id="psToggleLeftBtn">◧</button><button type="button" id="psToggleRightBtn">◨</button>
    <span class="ps-pill">🛡️ 100 % Local • 0 o envoyé</span>
  </div>
</div>
</div>`;
