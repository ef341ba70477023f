// The module's own static markup (no outside text goes in here).

const MENUS = `
<div class="od-menubar">
  <div class="od-menu"><button type="button" class="od-menu-title">Fichier</button><div class="od-menu-list">
    <button type="button" data-od-tpl="blank">📄 Nouveau document vierge</button>
    <button type="button" data-od-act="import">📂 Importer (.docx, .html, .txt, .md)</button>
    <button type="button" data-od-export="docx">📘 Télécharger Word (.docx)</button>
    <button type="button" data-od-export="pdf">📕 Exporter / Imprimer PDF <span class="od-hint">Ctrl+P</span></button>
    <button type="button" data-od-export="html">🌐 Page Web (.html)</button>
    <button type="button" data-od-export="md">📝 Markdown (.md)</button>
    <button type="button" data-od-export="txt">📃 Texte brut (.txt)</button>
  </div></div>
  <div class="od-menu"><button type="button" class="od-menu-title">Édition</button><div class="od-menu-list">
    <button type="button" data-od-cmd="undo">↶ Annuler <span class="od-hint">Ctrl+Z</span></button>
    <button type="button" data-od-cmd="redo">↷ Rétablir <span class="od-hint">Ctrl+Y</span></button>
    <button type="button" data-od-act="find">🔍 Rechercher &amp; Remplacer <span class="od-hint">Ctrl+H</span></button>
    <button type="button" data-od-cmd="removeFormat">🧹 Effacer la mise en forme</button>
  </div></div>
  <div class="od-menu"><button type="button" class="od-menu-title">Insertion</button><div class="od-menu-list">
    <button type="button" data-od-act="table">▦ Tableau (colonnes × lignes)</button>
    <button type="button" data-od-act="image">🖼 Image locale</button>
    <button type="button" data-od-act="link">🔗 Lien hypertexte</button>
    <button type="button" data-od-act="checklist">☑ Liste à cocher</button>
    <button type="button" data-od-act="date">📅 Date du jour</button>
    <button type="button" data-od-cmd="insertHorizontalRule">― Ligne de séparation</button>
    <button type="button" data-od-act="pagebreak">📄 Saut de page</button>
  </div></div>
  <div class="od-menu"><button type="button" class="od-menu-title">Modèles</button><div class="od-menu-list">
    <button type="button" data-od-act="gallery">📚 Galerie complète (CV, Classiques &amp; Ombrelis)</button>
    <button type="button" data-od-tpl="blank">📄 Document vierge</button>
    <button type="button" data-od-tpl="letter">✉️ Lettre officielle</button>
    <button type="button" data-od-tpl="report">📊 Rapport professionnel</button>
    <button type="button" data-od-tpl="meeting">📝 Compte-rendu de réunion</button>
    <button type="button" data-od-tpl="contract">⚖️ Contrat de prestation</button>
  </div></div>
</div>`;

const TOOLBAR = `
<div class="od-toolbar" role="toolbar" aria-label="Mise en forme">
  <button type="button" data-od-cmd="undo" title="Annuler"><span class="vone-mirror-rtl">↶</span></button>
  <button type="button" data-od-cmd="redo" title="Rétablir"><span class="vone-mirror-rtl">↷</span></button>
  <select id="odBlockStyle" class="od-select" title="Style de paragraphe">
    <option value="P">Texte normal</option><option value="H1">Titre 1</option><option value="H2">Titre 2</option>
    <option value="H3">Titre 3</option><option value="BLOCKQUOTE">Citation</option>
  </select>
  <select id="odFontName" class="od-select" title="Police">
    <option value="Inter, Arial, sans-serif">Inter / Sans</option><option value="Arial, Helvetica, sans-serif">Arial</option>
    <option value="Georgia, serif">Georgia</option><option value="'Times New Roman', Times, serif">Times New Roman</option>
    <option value="Verdana, sans-serif">Verdana</option><option value="'Courier New', monospace">Monospace</option>
  </select>
  <select id="odFontSize" class="od-select od-narrow" title="Taille">
    <option value="2">10</option><option value="3" selected>12</option><option value="4">14</option>
    <option value="5">18</option><option value="6">24</option><option value="7">32</option>
  </select>
  <button type="button" data-od-cmd="bold" title="Gras"><b>G</b></button>
  <button type="button" data-od-cmd="italic" title="Italique"><i>I</i></button>
  <button type="button" data-od-cmd="underline" title="Souligné"><u>S</u></button>
  <button type="button" data-od-cmd="strikeThrough" title="Barré"><s>B</s></button>
  <input type="color" id="odForeColor" value="#0f172a" title="Couleur du texte">
  <input type="color" id="odHiliteColor" value="#fef08a" title="Surlignage">
  <button type="button" data-od-cmd="justifyLeft" title="Aligner à gauche">⯇</button>
  <button type="button" data-od-cmd="justifyCenter" title="Centrer">≡</button>
  <button type="button" data-od-cmd="justifyRight" title="Aligner à droite">⯈</button>
  <button type="button" data-od-cmd="justifyFull" title="Justifier">☰</button>
  <button type="button" data-od-cmd="insertUnorderedList" title="Liste à puces">•</button>
  <button type="button" data-od-cmd="insertOrderedList" title="Liste numérotée">1.</button>
  <button type="button" data-od-act="checklist" title="Liste à cocher">☑</button>
  <button type="button" data-od-cmd="outdent" title="Diminuer le retrait">⇤</button>
  <button type="button" data-od-cmd="indent" title="Augmenter le retrait">⇥</button>
  <button type="button" data-od-act="table" title="Tableau">▦</button>
  <button type="button" data-od-act="image" title="Image">🖼</button>
  <button type="button" data-od-act="link" title="Lien">🔗</button>
  <button type="button" data-od-act="find" title="Rechercher &amp; Remplacer">🔍</button>
  <select id="odLineHeight" class="od-select" title="Interligne">
    <option value="1.35">Interligne 1.15</option><option value="1.6" selected>Interligne 1.5</option><option value="2.0">Interligne 2.0</option>
  </select>
</div>`;

const MODULE_HTML = `
<div class="od-shell" id="odShell">
  <header class="od-header">
    <span class="od-badge">DOC</span>
    <input type="text" id="odDocTitle" class="od-title" aria-label="Nom du document">
    <span class="od-pill">✓ Enregistré localement</span>
    ${MENUS}
    <div class="od-header-actions">
      <button type="button" class="od-hbtn" data-od-act="gallery">📚 Modèles &amp; CV</button>
      <button type="button" class="od-hbtn" data-od-act="import">📂 Ouvrir</button>
      <button type="button" class="od-hbtn" data-od-export="pdf">🖨 PDF / Imprimer</button>
      <button type="button" class="od-hbtn" id="odFullscreenBtn">⛶ Plein écran</button>
      <button type="button" class="od-hbtn od-primary" data-od-export="docx">⬇ Word (.docx)</button>
    </div>
  </header>
  ${TOOLBAR}
  <div class="od-findbar" id="odFindBar" hidden>
    <input type="text" id="odFindInput" placeholder="Rechercher…">
    <input type="text" id="odReplaceInput" placeholder="Remplacer par…">
    <button type="button" id="odReplaceAllBtn">Remplacer tout</button>
    <button type="button" id="odFindCloseBtn" title="Fermer">✕</button>
  </div>
  <div class="od-body">
    <aside class="od-outline" id="odOutline"><div class="od-outline-title">Plan du document</div><div id="odOutlineList"></div></aside>
    <div class="od-page-wrap"><div class="od-page" id="odEditor" contenteditable="true" spellcheck="true" dir="auto"></div></div>
  </div>
  <footer class="od-status">
    <span id="odWordStats"></span>
    <button type="button" id="odOutlineToggle">◧ Plan</button>
    <span class="od-note">🛡️ 100 % Local • 0 o envoyé</span>
  </footer>
  <input type="file" id="odImportInput" accept=".docx,.html,.htm,.txt,.md" hidden>
  <input type="file" id="odImageInput" accept="image/*" hidden>
</div>`;

export { MODULE_HTML };
