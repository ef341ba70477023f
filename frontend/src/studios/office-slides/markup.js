// The editor's fixed markup. It holds only the product's own texts; slide texts are set later as text.

import { THEMES } from "./themes.js";

const MENUS = [
  ["Diapositive", "data-osl-add", [["title", "🎬 + Slide Titre principal"], ["content", "📝 + Slide Titre & Liste"], ["two-col", "▥ + Slide 2 Colonnes"], ["kpi", "✨ + Slide Chiffre clé / Citation"]]],
  ["Modèles", "data-osl-deck", [["entreprise", "🏢 Présentation Entreprise"], ["expose", "🎓 Exposé Scolaire / Mémoire"], ["pitch", "🚀 Pitch Projet / Startup"], ["portfolio", "🎀 Portfolio Créatif Pastel"]]],
  ["Thème", "data-osl-theme", Object.entries(THEMES).map(([key, theme]) => [key, `🎨 ${theme.name}`])],
  ["Exporter", "data-osl-exp", [["pptx", "📙 PowerPoint (.pptx)"], ["pdf", "📕 PDF Présentation 16:9 HD"], ["zip", "🖼 Toutes les slides PNG (.zip)"]]],
];

const menuHtml = MENUS.map(([title, attribute, entries]) => `<div class="osl-menu"><button type="button" class="osl-menu-title">${title}</button><div class="osl-menu-list">${
  entries.map(([value, label]) => `<button type="button" ${attribute}="${value}">${label}</button>`).join("")}</div></div>`).join("");

const themeOptions = Object.entries(THEMES).map(([key, theme]) => `<option value="${key}">🎨 ${theme.name}</option>`).join("");

const MODULE_HTML = `
<div id="oslShell" class="osl-shell">
  <div class="osl-header">
    <input id="oslTitle" class="osl-title" aria-label="Nom de la présentation" spellcheck="false">
    <span class="osl-pill">✓ 16:9 Cinéma • Hors-ligne</span>
    <div id="oslMenuBar" class="osl-menubar">${menuHtml}</div>
    <div class="osl-header-actions">
      <button type="button" id="oslPresentBtn" class="osl-hbtn">▶ Présenter</button>
      <button type="button" id="oslExportPdfBtn" class="osl-hbtn">📕 PDF</button>
      <button type="button" id="oslExportPptxBtn" class="osl-hbtn osl-primary">⬇ PowerPoint (.pptx)</button>
    </div>
  </div>
  <div class="osl-toolbar">
    <button type="button" id="oslAddTextBtn">+ Zone texte</button>
    <button type="button" id="oslAddImgBtn">🖼 + Image</button>
    <input id="oslImgInput" type="file" accept="image/*" hidden>
    <button type="button" id="oslAddShapeBtn">▢ + Forme</button>
    <span class="osl-sep"></span>
    <button type="button" id="oslBoldBtn" title="Gras"><b>B</b></button>
    <button type="button" id="oslItalicBtn" title="Italique"><i>I</i></button>
    <button type="button" id="oslSizeMinus" title="Réduire le texte">A−</button>
    <button type="button" id="oslSizePlus" title="Agrandir le texte">A+</button>
    <input type="color" id="oslColor" value="#ffffff" title="Couleur">
    <button type="button" data-osl-al="left" title="Aligner à gauche">⇤</button>
    <button type="button" data-osl-al="center" title="Centrer">↔</button>
    <button type="button" data-osl-al="right" title="Aligner à droite">⇥</button>
    <span class="osl-sep"></span>
    <select id="oslThemeSel" class="osl-select" title="Thème">${themeOptions}</select>
    <button type="button" id="oslDupItemBtn">⧉ Dupliquer</button>
    <button type="button" id="oslDelItemBtn">🗑 Supprimer</button>
  </div>
  <div class="osl-body">
    <aside class="osl-side">
      <div class="osl-side-head"><span id="oslCount">Slides (0)</span><button type="button" id="oslAddSlideBtn" title="Nouvelle diapositive">+</button></div>
      <div id="oslThumbs" class="osl-thumbs"></div>
    </aside>
    <div class="osl-main">
      <div class="osl-stage-wrap"><div id="oslStage" class="osl-stage"></div></div>
      <textarea id="oslNotes" class="osl-notes" placeholder="Notes du présentateur pour cette diapositive…"></textarea>
    </div>
  </div>
  <div class="osl-status">
    <span id="oslStatusSlide">Diapositive 1 / 1</span>
    <span>• Double-cliquez un bloc pour modifier le texte</span>
    <span class="osl-status-end">🛡️ 100 % Local • 0 o envoyé</span>
  </div>
</div>`;

export { MODULE_HTML };
