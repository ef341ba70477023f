// The media player's layout: static markup only (file names, titles and cues are set later as text).
import { EQ_BANDS, EQ_PRESETS, SPEEDS, SUBTITLE_LANGUAGES } from "./media-logic.js";

const options = (pairs, selected) =>
  pairs.map(([value, label]) => `<option value="${value}"${value === selected ? " selected" : ""}>${label}</option>`).join("");

function slider(id, label, min, max, value) {
  return `<label class="mp-slider"><span>${label}</span><input type="range" id="${id}" min="${min}" max="${max}" value="${value}"></label>`;
}

function eqBands() {
  return EQ_BANDS.map((band, i) => `
    <div class="mp-eq-band">
      <span class="mp-eq-label">${band.label}</span>
      <input type="range" id="eqBand${i}" data-band="${i}" min="-12" max="12" step="1" value="0" aria-label="${band.label}">
      <span class="mp-eq-val" id="eqVal${i}">0 dB</span>
    </div>`).join("");
}

/**
 * The view's markup, container `mpShell`. The seek row and the transport keep their left-to-right
 * order in every language of the shell: time runs left to right, as on any player.
 */
function mediaMarkup() {
  return `
<div class="mp-shell" id="mpShell">
  <div class="mp-topbar">
    <div class="mp-topbar-group">
      <button type="button" class="vone-btn vone-btn-primary" id="mpOpenBtn">📂 Ouvrir vidéo / musique</button>
      <button type="button" class="vone-btn" id="mpAddPlBtn">+ Ajouter à la liste</button>
      <button type="button" class="vone-btn" id="mpStreamBtn">📡 Flux réseau</button>
    </div>
    <div class="mp-title" id="mpTitleLabel">Aucun média chargé</div>
    <div class="mp-topbar-group">
      <button type="button" class="vone-btn" id="mpFixCodecBtn">🔧 Pas de son / image ?</button>
      <button type="button" class="vone-btn" id="mpSnapBtn">📸 Capture photo</button>
      <button type="button" class="vone-btn" id="mpRecBtn">⏺ Enregistrer extrait</button>
      <button type="button" class="vone-btn" id="mpPipBtn">🗗 Mini-lecteur</button>
      <button type="button" class="vone-btn" id="mpFullBtn">⛶ Plein écran</button>
    </div>
  </div>
  <div class="mp-banner" id="mpCodecBanner" hidden>
    <span id="mpCodecMsg">⚠️ Cette vidéo utilise un format audio ou image particulier (MKV, AC3, H.265, AVI…).</span>
    <span class="mp-banner-actions">
      <button type="button" class="vone-btn" id="mpAutoFixFast">🔧 Réparer le son (rapide)</button>
      <button type="button" class="vone-btn vone-btn-primary" id="mpAutoFixFull">🎬 Réparer image + son (complet)</button>
    </span>
  </div>
  <div class="mp-body">
    <div class="mp-main">
      <div class="mp-stage" id="mpStage">
        <div class="mp-empty" id="mpEmpty">
          <div class="mp-empty-icon">🎬</div>
          <h2>Lecteur Vidéo &amp; Flux Réseau</h2>
          <p>Lisez vos films, séries et musiques (MP4, MKV, WebM, MOV, AVI, MP3, FLAC, WAV…) ou ouvrez un flux réseau direct (HTTP/HTTPS, HLS, radio Web), avec sous-titres automatiques, son jusqu’à 200 % et retouche en direct.</p>
          <button type="button" class="vone-btn vone-btn-primary" id="mpEmptyOpen">📂 Ouvrir une vidéo ou musique</button>
          <div class="mp-stream-row">
            <input type="text" class="vone-input" id="mpStreamUrlInput" placeholder="Ouvrir un flux réseau (https://… .mp4, .m3u8, radio…)">
            <button type="button" class="vone-btn" id="mpStreamUrlGo">📡 Lire le flux</button>
          </div>
        </div>
        <video id="mpVideo" class="mp-video" crossorigin="anonymous" playsinline hidden></video>
        <canvas id="mpAudioViz" class="mp-viz" width="840" height="320" hidden></canvas>
        <div class="mp-sub-overlay" id="mpSubOverlay" hidden></div>
      </div>
      <div class="mp-controls">
        <div class="mp-seek-row" dir="ltr">
          <span class="mp-time" id="mpCurTime">00:00</span>
          <input type="range" id="mpSeek" min="0" max="1000" value="0" aria-label="Position">
          <span class="mp-time" id="mpDurTime">00:00</span>
        </div>
        <div class="mp-buttons-row">
          <div class="mp-transport" dir="ltr">
            <button type="button" class="vone-btn" id="mpPrevBtn">⏮</button>
            <button type="button" class="vone-btn" id="mpBack10">⏪ 10s</button>
            <button type="button" class="vone-btn vone-btn-primary" id="mpPlayBtn">▶ Lire</button>
            <button type="button" class="vone-btn" id="mpFwd10">10s ⏩</button>
            <button type="button" class="vone-btn" id="mpFrameBtn">⏭ 1 img</button>
            <button type="button" class="vone-btn" id="mpNextBtn">⏭</button>
          </div>
          <div class="mp-audio-controls">
            <label class="mp-speed">Vitesse : <select class="vone-select" id="mpSpeed">${options(SPEEDS, "1")}</select></label>
            <button type="button" class="vone-btn" id="mpMuteBtn">🔊</button>
            <input type="range" id="mpVol" min="0" max="200" value="100" aria-label="Volume">
            <span class="mp-time" id="mpVolLbl">100%</span>
          </div>
        </div>
      </div>
    </div>
    <aside class="mp-side">
      <div class="mp-tabs" role="tablist">
        <button type="button" class="mp-tab active" data-mst="playlist">📜 Liste</button>
        <button type="button" class="mp-tab" data-mst="subs">💬 Sous-titres</button>
        <button type="button" class="mp-tab" data-mst="video">🎨 Retouche</button>
        <button type="button" class="mp-tab" data-mst="audio">🎚️ Son / EQ</button>
      </div>
      <div class="mp-panel" data-panel="playlist">
        <div class="mp-row">
          <button type="button" class="vone-btn" id="mpShufBtn">🔀 Aléatoire : Non</button>
          <button type="button" class="vone-btn" id="mpLoopBtn">🔁 Boucle : Non</button>
        </div>
        <div class="mp-box">
          <div class="mp-box-title">Répéter un passage (Boucle A → B)</div>
          <div class="mp-row">
            <button type="button" class="vone-btn" id="mpSetA">Début A</button>
            <button type="button" class="vone-btn" id="mpSetB">Fin B</button>
            <button type="button" class="vone-btn" id="mpClrAB">Effacer</button>
          </div>
          <div class="mp-ab-label" id="mpABLabel"></div>
        </div>
        <div class="mp-playlist" id="mpPlaylistItems"></div>
      </div>
      <div class="mp-panel" data-panel="subs" hidden>
        <div class="mp-box-title">🔍 RECHERCHE AUTOMATIQUE EN LIGNE</div>
        <input type="text" class="vone-input" id="mpSubQuery" placeholder="Titre du film ou de la série…">
        <div class="mp-row">
          <select class="vone-select" id="mpSubLang">${options(SUBTITLE_LANGUAGES, "fre")}</select>
          <button type="button" class="vone-btn vone-btn-primary" id="mpSubSearchBtn">🔍 Chercher</button>
        </div>
        <div class="mp-sub-results" id="mpSubResults"></div>
        <button type="button" class="vone-btn" id="mpSubLoadBtn">📂 Charger un .srt / .vtt</button>
        <label class="mp-check"><input type="checkbox" id="mpSubToggle" checked> Afficher</label>
        <div class="mp-row">Synchronisation : <span id="mpSubOffLbl">0.0 s</span></div>
        <div class="mp-row">
          <button type="button" class="vone-btn" id="mpSubMinus">−0.5 s</button>
          <button type="button" class="vone-btn" id="mpSubZero">0</button>
          <button type="button" class="vone-btn" id="mpSubPlus">+0.5 s</button>
        </div>
        <label class="mp-slider"><span>Taille (<span id="mpSubSzLbl">24</span> px)</span><input type="range" id="mpSubSize" min="14" max="48" value="24"></label>
        <div class="mp-row">
          <button type="button" class="vone-btn" data-sub-color="#ffffff">Blanc</button>
          <button type="button" class="vone-btn" data-sub-color="#fde047">Jaune</button>
          <button type="button" class="vone-btn" data-sub-color="#38bdf8">Bleu</button>
        </div>
      </div>
      <div class="mp-panel" data-panel="video" hidden>
        <div class="mp-box-title">🎨 RETOUCHE VIDÉO EN DIRECT</div>
        ${slider("mvBri", "Luminosité", 30, 200, 100)}
        ${slider("mvCon", "Contraste", 30, 200, 100)}
        ${slider("mvSat", "Couleurs / Saturation", 0, 220, 100)}
        ${slider("mvSep", "Chaleur / Sépia", 0, 100, 0)}
        <label class="mp-check"><input type="checkbox" id="mvGray"> Mode Noir &amp; Blanc</label>
        <div class="mp-row">
          <button type="button" class="vone-btn" id="mvRotBtn">↻ Pivoter 90°</button>
          <button type="button" class="vone-btn" id="mvFlipBtn">⇄ Miroir</button>
        </div>
        <label class="mp-slider"><span>Format d’affichage</span>
          <select class="vone-select" id="mvAsp">${options([["contain", "Automatique (sans couper)"], ["cover", "Remplir tout l’écran"], ["fill", "Étirer plein cadre"]], "contain")}</select>
        </label>
        <button type="button" class="vone-btn" id="mvReset">↺ Réinitialiser les réglages</button>
      </div>
      <div class="mp-panel" data-panel="audio" hidden>
        <div class="mp-box-title">🔊 AMPLIFICATEUR &amp; ÉGALISEUR</div>
        <label class="mp-slider"><span>Volume amplifié (<span id="maBoostV">100</span>% — jusqu’à 200 %)</span><input type="range" id="maBoost" min="0" max="200" value="100"></label>
        <label class="mp-slider"><span>Ambiance sonore</span>
          <select class="vone-select" id="maPreset">${options(EQ_PRESETS.map((p) => [p.key, p.label]), "flat")}</select>
        </label>
        <div class="mp-eq">${eqBands()}</div>
      </div>
    </aside>
  </div>
</div>`;
}

export { mediaMarkup };
