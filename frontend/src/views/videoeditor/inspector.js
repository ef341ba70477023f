// The clip inspector: every control applies to the selected clip at once (no snapshot), and the
// montage is redrawn. Built again when the selection changes or an operation changed the clip.
import { el } from "../../services/dom.js";
import { defaultChromaKey } from "./clips.js";
import { EFFECTS, LUT_PRESETS, MASKS, TEXT_STYLES, TRANSITIONS } from "./frame-math.js";

const NO_SELECTION = "Sélectionnez un clip dans la timeline pour modifier ses transitions, masques, VFX, keyframes, texte, fond vert ou audio.";

const clampNumber = (value, low, high, fallback) => {
  const number = Number.parseFloat(String(value).replace(",", "."));
  if (!Number.isFinite(number)) return fallback;
  return Math.min(high, Math.max(low, number));
};

/** "{n} image(s) clé : {t.t}s, …" or "Aucune image clé". */
function keyframeSummary(keyframes) {
  if (!keyframes?.length) return "Aucune image clé";
  return `${keyframes.length} image(s) clé : ${keyframes.map((k) => `${k.timeOffsetSec.toFixed(1)}s`).join(", ")}`;
}

/**
 * @param {HTMLElement} container
 * @param {object|null} clip
 * @param {{onChange: () => void, onKeyframe: () => void, onClearKeyframes: () => void, onProxy: () => void}} handlers
 */
function renderInspector(container, clip, { onChange, onKeyframe, onClearKeyframes, onProxy }) {
  if (!clip) {
    container.replaceChildren(el("h3", {}, "🎛️ Inspecteur de clip (En direct)"), el("p", { class: "ve-muted" }, NO_SELECTION));
    return;
  }
  const set = (mutate) => {
    mutate();
    onChange();
  };
  const row = (label, control) => el("label", { class: "ve-field" }, el("span", {}, label), control);
  const number = (value, attrs, apply) => {
    const input = el("input", { type: "number", class: "vone-input", ...attrs });
    input.value = String(value);
    input.addEventListener("change", () => set(() => apply(input.value)));
    return input;
  };
  const range = (label, key, low, high, step, fallback, suffix = "") => {
    const input = el("input", { type: "range", min: String(low), max: String(high), step: String(step), "data-key": key });
    input.value = String(clip[key] ?? fallback);
    const shown = el("output", {}, `${input.value}${suffix}`);
    input.addEventListener("input", () => set(() => {
      clip[key] = clampNumber(input.value, low, high, fallback);
      shown.textContent = `${clip[key]}${suffix}`;
    }));
    return el("label", { class: "ve-field" }, el("span", {}, label), input, shown);
  };
  const select = (options, value, apply, label) => {
    const box = el("select", { class: "vone-select", "aria-label": label }, ...options.map(([id, text]) => el("option", { value: id }, text)));
    box.value = value;
    box.addEventListener("change", () => set(() => apply(box.value)));
    return box;
  };
  const check = (label, value, apply) => {
    const input = el("input", { type: "checkbox" });
    input.checked = Boolean(value);
    input.addEventListener("change", () => set(() => apply(input.checked)));
    return el("label", { class: "ve-check" }, input, label);
  };
  const toggle = (label, key) => {
    const b = el("button", { type: "button", class: `vone-btn ve-toggle${clip[key] ? " active" : ""}` }, label);
    b.addEventListener("click", () => set(() => {
      clip[key] = !clip[key];
      b.classList.toggle("active", clip[key]);
    }));
    return b;
  };

  const isText = clip.mediaType === "text";
  const isPicture = clip.mediaType === "video" || clip.mediaType === "image";
  const hasSound = clip.mediaType === "video" || clip.mediaType === "audio";
  const controls = [el("h3", {}, "🎛️ Inspecteur de clip (En direct)"), el("div", { class: "ve-clip-name" }, clip.name)];

  controls.push(el("div", { class: "ve-grid" },
    row("Début (s)", number(clip.startSec, { step: "0.05", min: "0" }, (v) => { clip.startSec = clampNumber(v, 0, 1e6, 0); })),
    row("Durée (s)", number(clip.durationSec, { step: "0.05", min: "0.2" }, (v) => {
      const value = Number.parseFloat(String(v).replace(",", "."));
      clip.durationSec = Number.isFinite(value) && value > 0 ? Math.max(0.2, value) : 1;
    }))));

  if (isText) {
    const text = el("textarea", { class: "vone-input ve-text", rows: "2", "aria-label": "Texte" });
    text.value = clip.text ?? "";
    text.addEventListener("input", () => set(() => { clip.text = text.value; }));
    const color = el("input", { type: "color", "aria-label": "Couleur du texte" });
    color.value = /^#[0-9a-f]{6}$/i.test(clip.textColor ?? "") ? clip.textColor : "#ffffff";
    color.addEventListener("input", () => set(() => { clip.textColor = color.value; }));
    controls.push(el("div", { class: "ve-controls" }, text,
      select(TEXT_STYLES, clip.subtitleStyle ?? "karaoke", (v) => { clip.subtitleStyle = v; }, "Style du texte"),
      el("div", { class: "ve-grid" }, row("Couleur", color), range("Taille", "fontSize", 18, 140, 1, 54))));
  }

  if (isText || isPicture) {
    const duration = number(clip.transitionDurSec ?? 0.5, { step: "0.1", min: "0.1", max: "3" }, (v) => {
      const value = Number.parseFloat(String(v).replace(",", "."));
      clip.transitionDurSec = Number.isFinite(value) ? Math.min(3, Math.max(0.1, value)) : 0.5;
    });
    controls.push(el("div", { class: "ve-controls" },
      el("div", { class: "ve-grid ve-grid-wide" },
        select(TRANSITIONS, clip.transitionIn ?? "none", (v) => { clip.transitionIn = v; }, "Transition"), duration),
      isPicture && el("div", { class: "ve-stack" },
        select(MASKS, clip.maskKind ?? "none", (v) => { clip.maskKind = v; }, "Masque"),
        select(EFFECTS, clip.vfxKind ?? "none", (v) => { clip.vfxKind = v; }, "Effet")),
      isPicture && check("Fond flouté auto (pour TikTok 9:16)", clip.autoBlurBg, (v) => { clip.autoBlurBg = v; })));
    const addKey = el("button", { type: "button", class: "vone-btn", "data-ve": "keyframe" }, "◆ + Image clé ici");
    const clearKeys = el("button", { type: "button", class: "vone-btn", "data-ve": "clearKeyframes", title: "Effacer les images clés" }, "✕");
    addKey.addEventListener("click", onKeyframe);
    clearKeys.addEventListener("click", onClearKeyframes);
    controls.push(el("div", { class: "ve-controls ve-keys" }, addKey, clearKeys,
      el("span", { class: "ve-muted ve-key-list" }, keyframeSummary(clip.keyframes))));
  }

  if (isPicture) {
    controls.push(el("div", { class: "ve-controls" },
      row("Filtre LUT", select(LUT_PRESETS.map((p) => [p.id, p.label]), clip.lutPreset ?? "none", (v) => { clip.lutPreset = v; }, "Filtre LUT")),
      range("Opacité", "opacity", 0, 100, 1, 100, " %"),
      range("Échelle", "scale", 20, 250, 1, 100, " %"),
      el("div", { class: "ve-grid" },
        row("X", number(clip.xOffset ?? 0, { step: "1" }, (v) => { clip.xOffset = clampNumber(v, -1e5, 1e5, 0); })),
        row("Y", number(clip.yOffset ?? 0, { step: "1" }, (v) => { clip.yOffset = clampNumber(v, -1e5, 1e5, 0); })),
        el("div", { class: "ve-mirrors" }, toggle("⇄", "mirrorH"), toggle("⇅", "mirrorV"))),
      range("Rotation (°)", "rotationDeg", -180, 180, 1, 0),
      range("Luminosité", "brightness", 40, 180, 1, 100, " %"),
      range("Contraste", "contrast", 40, 180, 1, 100, " %"),
      range("Saturation", "saturate", 0, 200, 1, 100, " %")));
    const key = clip.chromaKey ?? defaultChromaKey();
    const keyColor = el("input", { type: "color", "aria-label": "Couleur du fond vert" });
    keyColor.value = /^#[0-9a-f]{6}$/i.test(key.color ?? "") ? key.color : "#00ff00";
    keyColor.addEventListener("input", () => set(() => { clip.chromaKey = { ...defaultChromaKey(), ...clip.chromaKey, color: keyColor.value }; }));
    const tolerance = el("input", { type: "range", min: "10", max: "90", step: "1", "aria-label": "Tolérance fond vert" });
    tolerance.value = String(key.tolerance ?? 42);
    tolerance.addEventListener("input", () => set(() => {
      clip.chromaKey = { ...defaultChromaKey(), ...clip.chromaKey, tolerance: clampNumber(tolerance.value, 10, 90, 42) };
    }));
    controls.push(el("div", { class: "ve-controls" },
      el("div", { class: "ve-grid" },
        check("Chroma Key", key.enabled, (v) => { clip.chromaKey = { ...defaultChromaKey(), ...clip.chromaKey, enabled: v }; }), keyColor),
      el("label", { class: "ve-field" }, el("span", {}, "Tolérance fond vert"), tolerance)));
  } else if (isText) {
    controls.push(el("div", { class: "ve-controls" }, range("Opacité", "opacity", 0, 100, 1, 100, " %")));
  }

  if (hasSound) {
    controls.push(el("div", { class: "ve-controls" },
      range("Volume", "volume", 0, 150, 1, 100, " %"),
      range("Vitesse", "speed", 0.25, 4, 0.25, 1, "x")));
  }
  controls.push(el("div", { class: "ve-grid ve-controls" },
    row("Fondu in (s)", number(clip.fadeInSec ?? 0, { step: "0.1", min: "0", max: "5" }, (v) => { clip.fadeInSec = clampNumber(v, 0, 5, 0); })),
    row("Fondu out (s)", number(clip.fadeOutSec ?? 0, { step: "0.1", min: "0", max: "5" }, (v) => { clip.fadeOutSec = clampNumber(v, 0, 5, 0); }))));
  if (clip.mediaType === "video") {
    const proxy = el("button", { type: "button", class: "vone-btn", "data-ve": "proxy" }, "⚡ Proxy");
    proxy.addEventListener("click", onProxy);
    controls.push(el("div", { class: "ve-controls" }, proxy));
  }
  container.replaceChildren(...controls.filter(Boolean));
}

export { NO_SELECTION, keyframeSummary, renderInspector };
