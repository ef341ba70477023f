// The arithmetic of one montage frame: keyframes, transitions, effects, alpha, colour presets,
// green-screen keying, text sizes, the karaoke word and the beat markers. No DOM: everything here
// is a function of the clip, the project size and the time.

/** Colour presets: id, label and the filter drawn on top of the clip's own corrections. */
const LUT_PRESETS = Object.freeze([
  { id: "none", label: "Original", filter: "" },
  { id: "cinema", label: "Cinéma Teal & Orange", filter: "contrast(118%) saturate(112%) sepia(14%) hue-rotate(-6deg)" },
  { id: "vlog", label: "Vlog Lumineux", filter: "brightness(108%) contrast(106%) saturate(124%)" },
  { id: "vintage", label: "Vintage 90s", filter: "brightness(104%) contrast(92%) sepia(32%) saturate(85%)" },
  { id: "noir", label: "Film Noir N&B", filter: "grayscale(100%) contrast(135%) brightness(102%)" },
  { id: "cyber", label: "Cyberpunk Néon", filter: "contrast(126%) saturate(155%) hue-rotate(18deg)" },
  { id: "warm", label: "Coucher de soleil", filter: "sepia(24%) saturate(132%) brightness(105%)" },
  { id: "cold", label: "Nordique Glacé", filter: "saturate(88%) hue-rotate(15deg) brightness(103%) contrast(110%)" },
].map(Object.freeze));

const TRANSITIONS = Object.freeze([
  ["none", "Transition : Aucune"], ["crossfade", "Fondu enchaîné"], ["fadeBlack", "Fondu au noir"],
  ["slideLeft", "Glissement gauche"], ["slideRight", "Glissement droite"], ["zoomIn", "Zoom dynamique"],
  ["wipeRight", "Balayage latéral"], ["flash", "Flash lumineux"], ["glitch", "Glitch passage"],
].map(Object.freeze));

const EFFECTS = Object.freeze([
  ["none", "Effet VFX : Aucun"], ["cineBars", "Bandes Cinéma 21:9"], ["shake", "Tremblement caméra"],
  ["pulse", "Pulsation rythme (Beat)"], ["vhs", "VHS / Lignes rétro"], ["glitchLoop", "Glitch continu"],
].map(Object.freeze));

const MASKS = Object.freeze([
  ["none", "Masque : Aucun"], ["circle", "Cercle (Facecam / Webcam)"], ["rounded", "Cadre coins arrondis"],
  ["splitLeft", "Écran partagé — Gauche"], ["splitRight", "Écran partagé — Droite"],
  ["splitTop", "Écran partagé — Haut"], ["splitBottom", "Écran partagé — Bas"],
].map(Object.freeze));

const TEXT_STYLES = Object.freeze([
  ["karaoke", "Karaoké (mot surligné)"], ["pill", "Pilule moderne"], ["neon", "Néon fluo"],
  ["outline", "Contour épais"], ["classic", "Classique"],
].map(Object.freeze));

const num = (value, fallback) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);
const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

/**
 * Position, scale, rotation and opacity at local time u, eased between the surrounding keyframes.
 * @param {Array<object>|undefined} keyframes
 * @param {number} u
 * @param {{x: number, y: number, scale: number, rotation: number, opacity: number}} base
 */
function keyframeValues(keyframes, u, base) {
  if (!Array.isArray(keyframes) || keyframes.length === 0) return { ...base };
  const sorted = [...keyframes].sort((a, b) => num(a.timeOffsetSec, 0) - num(b.timeOffsetSec, 0));
  const valuesOf = (frame) => {
    const out = {};
    for (const key of Object.keys(base)) out[key] = num(frame[key], base[key]);
    return out;
  };
  const first = sorted[0];
  const last = sorted[sorted.length - 1];
  if (u <= num(first.timeOffsetSec, 0)) return valuesOf(first);
  if (u >= num(last.timeOffsetSec, 0)) return valuesOf(last);
  let k = 0;
  while (k < sorted.length - 2 && u >= num(sorted[k + 1].timeOffsetSec, 0)) k += 1;
  const from = valuesOf(sorted[k]);
  const to = valuesOf(sorted[k + 1]);
  const t0 = num(sorted[k].timeOffsetSec, 0);
  const t1 = num(sorted[k + 1].timeOffsetSec, 0);
  const l = (u - t0) / Math.max(0.0001, t1 - t0);
  const f = l * l * (3 - 2 * l);
  const out = {};
  for (const key of Object.keys(base)) out[key] = from[key] + (to[key] - from[key]) * f;
  return out;
}

const NEUTRAL_TRANSITION = Object.freeze({ alpha: 1, x: 0, y: 0, scale: 1, flash: 0, wipe: 1, glitch: 0 });

/** The transition's state at local time u of a clip; neutral once u reaches the duration. */
function transitionState(kind, u, duration, width) {
  if (!(duration > 0) || !(u < duration) || !kind || kind === "none") return { ...NEUTRAL_TRANSITION };
  const p = clamp(u / duration, 0, 1);
  const e = 1 - (1 - p) ** 3;
  const state = { ...NEUTRAL_TRANSITION };
  switch (kind) {
    case "crossfade": state.alpha = e; break;
    case "fadeBlack": state.alpha = p < 0.5 ? 0 : 2 * (p - 0.5); break;
    case "slideLeft": state.x = (1 - e) * width; break;
    case "slideRight": state.x = -(1 - e) * width; break;
    case "zoomIn": state.scale = 0.45 + 0.55 * e; state.alpha = Math.min(1, 1.4 * p); break;
    case "wipeRight": state.wipe = e; break;
    case "flash": state.flash = 0.85 * Math.sin(Math.PI * p); break;
    case "glitch": state.glitch = Math.round((1 - e) * 28 * Math.sin(30 * p)); break;
    default: break;
  }
  return state;
}

/** The effect's state at absolute time t. */
function effectState(kind, t) {
  const state = { dx: 0, dy: 0, scale: 1, scanLines: false, cinemaBars: false, glitch: 0 };
  switch (kind) {
    case "cineBars": state.cinemaBars = true; break;
    case "shake":
      state.dx = Math.round(10 * Math.sin(29 * t));
      state.dy = Math.round(7 * Math.cos(37 * t));
      state.scale = 1.05;
      break;
    case "pulse": state.scale = 1 + 0.08 * Math.abs(Math.sin(2 * Math.PI * t)) ** 6; break;
    case "vhs": state.scanLines = true; state.dx = Math.round(2 * Math.sin(14 * t)); break;
    case "glitchLoop": state.glitch = Math.sin(19 * t) > 0.78 ? Math.round(18 * Math.sin(83 * t)) : 0; break;
    default: break;
  }
  return state;
}

/**
 * The clip's alpha (0–1) at local time u: opacity, the transition's factor and the fades.
 * @param {object} clip
 * @param {number} u
 * @param {number} opacity keyframed opacity, 0–100
 * @param {number} transitionAlpha
 */
function clipAlpha(clip, u, opacity, transitionAlpha) {
  let alpha = (opacity / 100) * transitionAlpha;
  const fadeIn = num(clip.fadeInSec, 0);
  const fadeOut = num(clip.fadeOutSec, 0);
  const duration = num(clip.durationSec, 0);
  if (fadeIn > 0 && u < fadeIn) alpha *= u / fadeIn;
  if (fadeOut > 0 && duration - u < fadeOut) alpha *= Math.max(0, (duration - u) / fadeOut);
  return clamp(alpha, 0, 1);
}

/** The canvas filter of a picture: its own corrections, then its colour preset. */
function clipFilter(clip) {
  const own = `brightness(${num(clip.brightness, 100)}%) contrast(${num(clip.contrast, 100)}%) saturate(${num(clip.saturate, 100)}%)`;
  const preset = LUT_PRESETS.find((entry) => entry.id === clip.lutPreset);
  return preset && preset.filter ? `${own} ${preset.filter}` : own;
}

/** Red, green and blue of a six- or three-digit hex colour; the default green when it does not read. */
function parseHexColor(text) {
  const hex = String(text ?? "").trim().replace(/^#/, "");
  if (/^[0-9a-f]{6}$/i.test(hex)) {
    return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  }
  if (/^[0-9a-f]{3}$/i.test(hex)) return [...hex].map((c) => parseInt(c + c, 16));
  return [0, 255, 0];
}

/** Inner and outer radii of the keying for a tolerance (10–90, 42 when missing). */
function keyRadii(tolerance) {
  const tol = clamp(num(Number(tolerance), 42), 10, 90);
  const inner = Math.max(15, 2.6 * tol);
  return { inner, outer: 1.25 * inner };
}

/**
 * Keys out the colour in an RGBA buffer, in place: near pixels become transparent, pixels in the
 * ring between the radii keep a share of their alpha.
 * @param {Uint8ClampedArray|Uint8Array} data
 * @param {{color?: string, tolerance?: number}} key
 */
function keyBuffer(data, key) {
  const [kr, kg, kb] = parseHexColor(key?.color ?? "#00ff00");
  const { inner, outer } = keyRadii(key?.tolerance);
  for (let i = 0; i < data.length; i += 4) {
    const dr = data[i] - kr;
    const dg = data[i + 1] - kg;
    const db = data[i + 2] - kb;
    const d = Math.sqrt(dr * dr + dg * dg + db * db);
    if (d < inner) data[i + 3] = 0;
    else if (d < outer) data[i + 3] = Math.round(data[i + 3] * ((d - inner) / (outer - inner)));
  }
  return data;
}

/** The size of the keying work canvas for a picture. */
function workCanvasSize(w, h) {
  return { width: Math.max(1, Math.min(640, Math.round(w))), height: Math.max(1, Math.min(360, Math.round(h))) };
}

/** Text size in pixels for a font size given against a 720-pixel-high frame. */
function textSizePx(fontSize, height) {
  return Math.round(num(fontSize, 54) * height / 720);
}

/** The canvas font of text clips at a size. */
function textFont(size) {
  return `900 ${size}px "Segoe UI", system-ui, sans-serif`;
}

/** Index of the highlighted karaoke word among n words at local time u. */
function karaokeWordIndex(n, u, duration) {
  if (n <= 0) return -1;
  return Math.max(0, Math.min(n - 1, Math.floor(u / Math.max(0.2, duration) * n)));
}

/**
 * Beat markers from a clip's waveform peaks: local maxima above max(0.25, 1.38 × mean), at least
 * 0.32 s apart, at i / n × duration, rounded to 0.01 s.
 * @param {number[]} peaks
 * @param {number} duration
 */
function beatMarkers(peaks, duration) {
  if (!Array.isArray(peaks) || peaks.length === 0 || !(duration > 0)) return [];
  const n = peaks.length;
  const mean = peaks.reduce((sum, value) => sum + num(value, 0), 0) / n;
  const threshold = Math.max(0.25, 1.38 * mean);
  const kept = [];
  let last = -Infinity;
  for (let i = 1; i <= n - 2; i += 1) {
    const value = num(peaks[i], 0);
    if (value > threshold && value >= num(peaks[i - 1], 0) && value >= num(peaks[i + 1], 0)) {
      const time = (i / n) * duration;
      if (time - last >= 0.32) {
        kept.push(Math.round(time * 100) / 100);
        last = time;
      }
    }
  }
  return kept;
}

export {
  EFFECTS, LUT_PRESETS, MASKS, TEXT_STYLES, TRANSITIONS, beatMarkers, clipAlpha, clipFilter, effectState, karaokeWordIndex,
  keyBuffer, keyRadii, keyframeValues, parseHexColor, textFont, textSizePx, transitionState, workCanvasSize,
};
