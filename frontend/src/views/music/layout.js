// The music view's layout: static markup only (titles, artists and file names are set later as text).
import { MUSIC_BANDS, MUSIC_PRESETS } from "./music-logic.js";

function eqBands() {
  return MUSIC_BANDS.map((band, i) => `
    <div class="mu-eq-band">
      <span class="mu-eq-label">${band.label}</span>
      <input type="range" id="meqBand${i}" data-meq="${i}" min="-12" max="12" step="0.5" value="0" aria-label="${band.label}">
      <span class="mu-eq-val" id="meqV${i}">0.0 dB</span>
    </div>`).join("");
}

/**
 * The view's markup, container `muShell`. The seek row and the play buttons keep their
 * left-to-right order in every language of the shell: time runs left to right, as on any player.
 */
function musicMarkup() {
  const presets = MUSIC_PRESETS.map((p) => `<option value="${p.key}">${p.label.replace("&", "&amp;")}</option>`).join("");
  return `
<div class="mu-shell" id="muShell">
  <div class="mu-topbar">
    <button type="button" class="vone-btn vone-btn-primary" id="muOpenBtn">📂 Ouvrir musiques</button>
    <button type="button" class="vone-btn" id="muAddFolderBtn">📁 Ajouter un dossier</button>
    <span class="vone-pill mu-format-pill" id="muFormatPill" hidden></span>
    <span class="mu-spacer"></span>
    <button type="button" class="vone-btn" id="muBypassBtn" title="Couper tout traitement DSP pour une écoute Bit-Perfect">✨ Puriste : DSP actif</button>
    <select class="vone-select" id="muSleepSel">
      <option value="0">⏱ Minuterie : Off</option>
      <option value="15">⏱ Arrêt dans 15 min</option>
      <option value="30">⏱ Arrêt dans 30 min</option>
      <option value="60">⏱ Arrêt dans 60 min</option>
    </select>
    <button type="button" class="vone-btn" id="muId3Btn">🏷️ Tags ID3</button>
  </div>
  <div class="mu-body">
    <aside class="mu-library">
      <div class="mu-row">
        <input type="text" class="vone-input" id="muSearch" placeholder="🔍 Filtrer pistes…">
        <button type="button" class="vone-btn" id="muFavFilter">❤️</button>
      </div>
      <div class="mu-row mu-lib-head">
        <span id="muLibCount">0 piste</span>
        <button type="button" class="vone-btn" id="muClearPl">Vider</button>
      </div>
      <div class="mu-track-list" id="muTrackList"></div>
    </aside>
    <div class="mu-centre">
      <div class="mu-now">
        <div class="mu-cover-col">
          <div class="mu-cover" id="muCoverBox">🎵</div>
          <button type="button" class="vone-btn" id="muPickCoverBtn">🖼️ Ajouter / Changer pochette</button>
        </div>
        <div class="mu-info">
          <div class="mu-row">
            <span class="vone-pill" id="muTrackExt">AUDIO</span>
            <button type="button" class="vone-btn" id="muFavBtn">🤍 Favori</button>
            <button type="button" class="vone-btn" id="muEditMetaBtn">✏️ Infos</button>
          </div>
          <h2 class="mu-title" id="muTitle">Aucune musique chargée</h2>
          <div class="mu-artist" id="muArtist">Ouvrez un fichier FLAC, WAV, MP3, OGG ou M4A</div>
          <div class="mu-row">
            <button type="button" class="vone-btn mu-viz-btn active" data-viz="spectrum">📊 Spectre</button>
            <button type="button" class="vone-btn mu-viz-btn" data-viz="wave">〰️ Oscilloscope</button>
            <button type="button" class="vone-btn mu-viz-btn" data-viz="vu">🎚️ VU-Mètre L/R</button>
            <label class="mu-check"><input type="checkbox" id="muSpinChk" checked> Vinyle</label>
          </div>
        </div>
      </div>
      <canvas class="mu-viz" id="muVizCanvas" width="900" height="220"></canvas>
      <div class="mu-transport">
        <div class="mu-seek-row" dir="ltr">
          <span class="mu-time" id="muCurTime">00:00</span>
          <input type="range" id="muSeek" min="0" max="1000" value="0" aria-label="Position">
          <span class="mu-time" id="muDurTime">00:00</span>
        </div>
        <div class="mu-row mu-buttons" dir="ltr">
          <button type="button" class="vone-btn" id="muShufBtn">🔀</button>
          <button type="button" class="vone-btn" id="muPrevBtn">⏮</button>
          <button type="button" class="vone-btn vone-btn-primary" id="muPlayBtn">▶ Lire</button>
          <button type="button" class="vone-btn" id="muNextBtn">⏭</button>
          <button type="button" class="vone-btn" id="muRepBtn">🔁 Tous</button>
          <button type="button" class="vone-btn" id="muABBtn">A↔B</button>
          <input type="range" id="muVol" min="0" max="200" value="100" aria-label="Volume">
          <span class="mu-time" id="muVolLbl">100%</span>
        </div>
      </div>
    </div>
    <aside class="mu-rack">
      <div class="mu-tabs">
        <button type="button" class="mu-tab active" data-mtab="eq">🎚️ EQ 10b</button>
        <button type="button" class="mu-tab" data-mtab="trans">🔀 Transitions</button>
        <button type="button" class="mu-tab" data-mtab="dsp">🎛️ DSP Pro</button>
      </div>
      <div class="mu-panel" data-mpanel="eq">
        <select class="vone-select" id="muEqPreset">${presets}</select>
        <label class="mu-slider"><span>Préampli <span id="muPreampV">0.0 dB</span></span>
          <input type="range" id="muPreamp" min="-12" max="12" step="0.5" value="0"></label>
        <div class="mu-eq">${eqBands()}</div>
        <button type="button" class="vone-btn" id="muEqReset">↺ Remettre à plat (0 dB)</button>
      </div>
      <div class="mu-panel" data-mpanel="trans" hidden>
        <div class="mu-box-title">🔀 FONDU ENCHAÎNÉ (CROSSFADE)</div>
        <label class="mu-slider"><span>Durée : <span id="muXfLbl">3 s</span></span>
          <input type="range" id="muXfRange" min="0" max="12" step="0.5" value="3"></label>
        <p class="mu-note">0 s enchaîne les pistes sans aucun blanc (Gapless) ; 2 à 6 s donnent une transition façon DJ ou radio.</p>
        <select class="vone-select" id="muXfCurve">
          <option value="smooth">Douce (Puissance constante — recommandée)</option>
          <option value="linear">Linéaire (Classique)</option>
        </select>
        <button type="button" class="vone-btn" id="muTestFadeBtn">⏭ Tester la transition maintenant</button>
      </div>
      <div class="mu-panel" data-mpanel="dsp" hidden>
        <label class="mu-slider"><span>Balance : <span id="muBalLbl">Centre</span></span>
          <input type="range" id="muBal" min="-100" max="100" value="0"></label>
        <label class="mu-slider"><span>Réverbération : <span id="muRevLbl">0</span></span>
          <input type="range" id="muRev" min="0" max="60" value="0"></label>
        <label class="mu-slider"><span>Vitesse : <span id="muSpdLbl">1.00×</span></span>
          <input type="range" id="muSpd" min="50" max="200" value="100"></label>
        <label class="mu-check"><input type="checkbox" id="muPitchChk" checked> Conserver la tonalité (décocher pour effet Vinyle / Slowed)</label>
        <label class="mu-check"><input type="checkbox" id="muCompChk"> Normaliseur / Limiteur doux (évite les écarts de volume)</label>
        <button type="button" class="vone-btn" id="muDspReset">↺ Réinitialiser le DSP</button>
      </div>
    </aside>
  </div>
  <audio id="muDeckA" crossorigin="anonymous" preload="auto"></audio>
  <audio id="muDeckB" crossorigin="anonymous" preload="auto"></audio>
</div>`;
}

export { musicMarkup };
