// The studio's fixed markup. It holds only the product's own texts; everything that comes from
// files is set later as text.

import { COLOR_SWATCHES, FONTS, HIGHLIGHT_COLORS, MEASURE_SCALES, STAMPS } from "./core.js";
import { SIG_DRAWER_HTML } from "./editors.js";
import { EXPORT_FORMATS } from "./exports.js";
import { toolsBarHtml } from "./tools.js";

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
const options = (list) => list.map(([value, label]) => `<option value="${value}">${label}</option>`).join("");
const PAGE_FORMATS = [["orig", "Format d’origine"], ["a4", "A4 Portrait"], ["a4-land", "A4 Paysage"], ["letter", "US Letter"], ["a3", "A3 Portrait"], ["a5", "A5 Portrait"]];

const STYLE_PANEL = `
  <div id="psColorSwatches" class="ps-swatches">${COLOR_SWATCHES.map((s) => `<button type="button" data-color="${s.color}" title="${s.name}" style="background:${s.color}"></button>`).join("")}<input type="color" id="psCustomColor" value="#111827" title="Couleur libre"></div>
  <label>Police <select id="psFontFamily" class="ps-select">${FONTS.map((f) => `<option value="${f.value}">${f.label}</option>`).join("")}</select></label>
  <div class="ps-row"><button type="button" id="psBoldBtn"><b>G</b></button><button type="button" id="psItalicBtn"><i>I</i></button><button type="button" id="psUnderlineBtn"><u>S</u></button><button type="button" id="psTextBgBtn" title="Fond blanc">▭</button>
    <button type="button" data-align="left">⯇</button><button type="button" data-align="center">≡</button><button type="button" data-align="right">⯈</button></div>
  <label>Taille / Épaisseur <span class="ps-row"><input type="range" id="psSize" min="8" max="64" value="18"><span id="psSizeVal">18</span></span></label>
  <label>Opacité <span class="ps-row"><input type="range" id="psOpacity" min="15" max="100" value="100"><span id="psOpacityVal">100%</span></span></label>
  <label>Rotation élément <span class="ps-row"><input type="range" id="psItemRot" min="-180" max="180" value="0"><span id="psItemRotVal">0°</span></span></label>
  <label>Échelle de mesure <select id="psMeasureScale" class="ps-select">${MEASURE_SCALES.map((m) => `<option value="${m.value}">${m.label}</option>`).join("")}</select></label>
  <div id="psShapeOpts" hidden><label>Forme <select id="psShapeKind" class="ps-select"><option value="rect">Rectangle</option><option value="ellipse">Cercle / Ellipse</option><option value="arrow">Flèche</option><option value="line">Ligne droite</option></select></label>
    <label class="ps-check"><input type="checkbox" id="psShapeFill"> Remplir la forme</label></div>
  <div id="psHighlightOpts" class="ps-swatches" hidden>${HIGHLIGHT_COLORS.map((c, i) => `<button type="button" data-hl="${i}" title="${c.name}" style="background:${c.swatch}"></button>`).join("")}</div>
  <div id="psStampOpts" hidden><input id="psStampAuthor" class="ps-input" placeholder="Nom sur tampon (optionnel)">
    <div id="psStampGrid" class="ps-stamp-grid">${STAMPS.map((s, i) => `<button type="button" data-stamp="${i}" style="color:${s.color}">${s.label}</button>`).join("")}</div></div>
  <div id="psSelectedActions" class="ps-actions" hidden><button type="button" id="psBringFrontBtn">⬆ Devant</button><button type="button" id="psSendBackBtn">⬇ Derrière</button><button type="button" id="psCenterHBtn">⇔ Centrer H</button><button type="button" id="psCenterVBtn">⇕ Centrer V</button><button type="button" id="psDupItemBtn">⧉ Dupliquer</button><button type="button" id="psDelItemBtn">🗑 Supprimer</button>
    <button type="button" id="psEditTableBtn" hidden>▦ Éditer les cellules du tableau</button></div>
  <input id="psInsertImgInput" type="file" accept="image/*" hidden>`;

const DOC_PANEL = `
  <select id="psPageNumbers" class="ps-select"><option value="none">Numérotation : Aucune</option><option value="br">Bas droite (Page 1 / N)</option><option value="bc">Bas centré (Page 1 / N)</option><option value="tr">Haut droite (Page 1 / N)</option></select>
  <input id="psHeaderTxt" class="ps-input" placeholder="En-tête (ex: Confidentiel • {date})">
  <input id="psFooterTxt" class="ps-input" placeholder="Pied de page (ex: {page}/{total})">
  <h4>Numérotation Bates (Juridique)</h4>
  <div class="ps-row"><input id="psBatesPrefix" class="ps-input" placeholder="Préfixe (ex: EX-)"><input id="psBatesStart" class="ps-input ps-num" type="number" min="1" value="1"></div>
  <input id="psGlobalWm" class="ps-input" placeholder="Ex: CONFIDENTIEL (optionnel)">
  <h4>Zone de rognage (mm)</h4>
  <div class="ps-crop-grid">${[["Top", "Haut"], ["Bottom", "Bas"], ["Left", "Gauche"], ["Right", "Droite"]].map(([k, l]) => `<label>${l} <input id="psCrop${k}" class="ps-input ps-num" type="number" min="0" max="80" value="0"></label>`).join("")}</div>
  <select id="psOptimizeMode" class="ps-select"><option value="vector">Qualité Vectorielle native</option><option value="web150">Optimisé Web (150 DPI)</option><option value="mail100">Ultra-léger E-mail (100 DPI)</option><option value="gray">Imprimante Niveaux de gris</option><option value="scan-enhance">Amélioration Scan (Contraste + Blanc)</option></select>
  <label class="ps-check"><input type="checkbox" id="psCropMarks"> Ajouter traits de coupe imprimerie (Crop Marks)</label>
  <label class="ps-file-btn">📎 Joindre un fichier (ZIP, Excel, etc.)<input id="psAttachInput" type="file" multiple hidden></label>
  <div id="psAttachList" class="ps-attach-list"></div>`;

const SEC_PANEL = `
  <input id="psRedactQuery" class="ps-input" placeholder="Mot ou motif à biffer">
  <div class="ps-row"><button type="button" id="psRedactWordBtn">■ Biffer ce mot</button><button type="button" id="psRedactEmailsBtn">📧 E-mails</button><button type="button" id="psRedactPhonesBtn">📞 Tél.</button></div>
  <label class="ps-check"><input type="checkbox" id="psFlattenRedacted" checked> Détruire physiquement le texte sous les zones biffées (aplatissement 200 DPI)</label>
  <p class="ps-hint">Purge auteur, logiciel, dates, sujet et métadonnées cachées avant partage externe.</p>
  <button type="button" id="psSanitizeBtn">🧹 Purger toutes les métadonnées</button>`;

const PRO_PANEL = `
  <button type="button" id="psOcrPageBtn">🔍 Lancer OCR sur cette page</button>
  <textarea id="psOcrOut" class="ps-input ps-out" rows="5" readonly hidden></textarea>
  <h4>Extraire / Fractionner pages</h4>
  <div class="ps-row"><input id="psSplitRange" class="ps-input" placeholder="Ex: 1-3, 5"><button type="button" id="psSplitBtn">✂ Extraire</button></div>
  <label class="ps-file-btn">⚖ Choisir le PDF v2 à comparer<input id="psComparePdfInput" type="file" accept="application/pdf" hidden></label>
  <div id="psCompareOut" class="ps-out" hidden></div>
  <button type="button" id="psPreflightBtn">🩺 Contrôle en amont (Preflight)</button>
  <div id="psPreflightOut" class="ps-out" hidden></div>
  <h4>Annotations</h4>
  <div id="psCommentsList" class="ps-comments"></div>
  <button type="button" id="psExportCommentsBtn">📋 Exporter récapitulatif (.TXT)</button>`;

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
    <button type="button" id="psUndoBtn" title="Annuler" disabled><span class="vone-mirror-rtl">↶</span></button>
    <button type="button" id="psRedoBtn" title="Rétablir" disabled><span class="vone-mirror-rtl">↷</span></button>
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
    <select id="psPageFormat" class="ps-select">${options(PAGE_FORMATS)}</select>
    <select id="psExportFormat" class="ps-select">${options(EXPORT_FORMATS)}</select>
  </div>
  <div id="psToolsBar" class="ps-toolsbar">${toolsBarHtml()}</div>
  <div id="psSigDrawer" class="ps-sigdrawer" hidden>${SIG_DRAWER_HTML}</div>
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
    <main id="psViewport" class="ps-viewport" dir="ltr">
      <div class="ps-rulers-row"><div class="ps-ruler-corner"></div><div id="psRulerHWrap"><canvas id="psRulerH" height="20"></canvas></div></div>
      <div class="ps-page-row"><canvas id="psRulerV" width="20"></canvas>
        <div id="psCanvasWrap" class="ps-canvas-wrap"><canvas id="psBaseCanvas"></canvas><canvas id="psOverlayCanvas"></canvas></div></div>
    </main>
    <aside class="ps-right">
      <div class="ps-itabs"><button type="button" data-itab="props" class="active">Style</button><button type="button" data-itab="doc">Mise en p.</button><button type="button" data-itab="sec">Sécurité</button><button type="button" data-itab="pro">Pro</button></div>
      <div id="psInspectorProps" class="ps-ipanel">${STYLE_PANEL}</div>
      <div id="psInspectorDoc" class="ps-ipanel" hidden>
        <label>Titre <input id="psMetaTitle" class="ps-input"></label>
        <label>Auteur <input id="psMetaAuthor" class="ps-input"></label>
        <label>Sujet <input id="psMetaSubject" class="ps-input"></label>
        <div id="psFormsSection" hidden><h4>Champs formulaire détectés</h4><div id="psFormsList"></div></div>
        ${DOC_PANEL}
      </div>
      <div id="psInspectorSec" class="ps-ipanel" hidden>${SEC_PANEL}</div>
      <div id="psInspectorPro" class="ps-ipanel" hidden>${PRO_PANEL}</div>
    </aside>
  </div>
  <div id="psStatusBar" class="ps-status">
    <button type="button" id="psPrevPageBtn"><span class="vone-mirror-rtl">◀</span></button><span id="psStatusPage">Page 1 / 1</span><button type="button" id="psNextPageBtn"><span class="vone-mirror-rtl">▶</span></button>
    <span id="psStatusDims">210 × 297 mm</span><span id="psStatusItems">0 élément(s)</span>
    <button type="button" id="psToggleLeftBtn">◧</button><button type="button" id="psToggleRightBtn">◨</button>
    <span class="ps-pill">🛡️ 100 % Local • 0 o envoyé</span>
  </div>
</div>
</div>`;
