// The studio's fixed markup; it holds only the product's own texts.

import { BG_COLORS, STANDARDS } from "./standards.js";

const option = (value, label) => `<option value="${value}">${label}</option>`;

const MODULE_HTML = `
<div class="idp-root">
  <div id="idpDrop" class="idp-drop" role="button" tabindex="0">
    <div class="idp-drop-icon">🪪</div>
    <h2>Importez un selfie ou une photo portrait</h2>
    <p class="idp-hint">Glissez une photo ici ou cliquez pour la choisir (JPG, PNG, WebP…)</p>
    <input id="idpInput" type="file" accept="image/*" hidden>
  </div>
  <div id="idpWorkspace" class="idp-workspace" hidden>
    <div class="idp-controls">
      <label class="idp-field">Gabarit / Pays (à vérifier selon l’administration)
        <select id="idpStd" class="idp-select">${STANDARDS.map((s) => option(s.id, s.label)).join("")}</select>
      </label>
      <label class="idp-field"><span>Zoom <b id="idpZoomVal">100%</b></span>
        <input id="idpZoom" type="range" min="60" max="280" step="1" value="100">
      </label>
      <label class="idp-field"><span>Redressement fin <b id="idpRotVal">0°</b></span>
        <input id="idpRot" type="range" min="-15" max="15" step="0.5" value="0">
      </label>
      <label class="idp-field"><span>Luminosité <b id="idpBrightVal">0</b></span>
        <input id="idpBright" type="range" min="-35" max="35" step="1" value="0">
      </label>
      <label class="idp-field"><span>Contraste <b id="idpContVal">0</b></span>
        <input id="idpCont" type="range" min="-30" max="35" step="1" value="0">
      </label>
      <label class="idp-field">Uniformiser le fond (optionnel)
        <select id="idpBgMode" class="idp-select">${BG_COLORS.map((c) => option(c.id, c.label)).join("")}</select>
      </label>
      <label id="idpBgTolRow" class="idp-field" hidden><span>Sensibilité fond <b id="idpBgTolVal">38</b></span>
        <input id="idpBgTol" type="range" min="15" max="85" step="1" value="38">
      </label>
      <label class="idp-check"><input id="idpShowGuides" type="checkbox" checked> Afficher les repères biométriques (yeux &amp; tête)</label>
      <label class="idp-check"><input id="idpCropMarks" type="checkbox" checked> Ajouter les traits de coupe sur la planche</label>
      <div class="idp-help"><b>Aide au recadrage :</b> placez les yeux sur la ligne verte et le visage dans l’ovale. Les dimensions et les repères sont indicatifs : vérifiez toujours la photo auprès de l’administration concernée.</div>
      <div class="idp-actions">
        <button type="button" id="idpDlSheetJpg" class="idp-btn idp-primary">🖨 Planche 10×15 (JPG 300 DPI)</button>
        <button type="button" id="idpDlSheetPdf" class="idp-btn">📄 Planche PDF A4 &amp; 10×15</button>
        <button type="button" id="idpDlSinglePng" class="idp-btn">👤 Photo seule (PNG HD)</button>
        <button type="button" id="idpResetBtn" class="idp-btn">↺ Centrer</button>
        <button type="button" id="idpChangeBtn" class="idp-btn">📂 Autre photo</button>
      </div>
    </div>
    <div class="idp-previews">
      <div class="idp-preview-block">
        <p class="idp-hint">Glissez la photo au doigt ou à la souris pour aligner les yeux sur la ligne verte</p>
        <canvas id="idpPreview" class="idp-preview" width="360" height="463"></canvas>
      </div>
      <div class="idp-preview-block">
        <p id="idpSheetInfo" class="idp-sheet-info"></p>
        <canvas id="idpSheetPreview" class="idp-sheet" width="450" height="300"></canvas>
      </div>
    </div>
  </div>
</div>`;

export { MODULE_HTML };
