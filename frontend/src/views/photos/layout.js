// The photo view's DOM: mode switcher, tool bar, options bar and tool rail, the stage with its
// filmstrip, and the right panel (viewer card and studio tabs). Only fixed texts go in here.
import { el, mirroredIcon } from "../../services/dom.js";
import { PRESETS } from "./doc/adjust.js";
import { BLEND_MODES } from "./doc/project.js";
import { EXPORT_FORMATS } from "./doc/save.js";
import { TOOLS } from "./studio/tools-table.js";

const MODES = Object.freeze([
  ["library", "Bibliothèque & Explorateur"], ["develop", "Développement"], ["batch", "Lot & Conversion"],
  ["studio", "Studio Calques"], ["viewer", "Visionneuse"],
]);

const FILTER_BUTTONS = Object.freeze([
  ["blur", "🌫️ Flou Gaussien"], ["motion", "💨 Mouvement"], ["radial", "🌀 Flou Radial"], ["sharpen", "✨ Netteté"],
  ["highpass", "🔍 Passe-Haut"], ["bloom", "🌟 Bloom / Lueur"], ["oil", "🎨 Peinture Huile"], ["halftone", "🗞️ Trame BD"],
  ["shift", "🟣 Aberration RVB"], ["emboss", "🗿 Relief"], ["sobel", "📐 Contours Sobel"], ["pixelate", "👾 Pixelliser"],
  ["noise", "🎞️ Grain / Bruit"], ["posterize", "🎭 Postériser"], ["threshold", "⬛ Seuil N&B"], ["desaturate", "🩶 Désaturer"],
  ["invert", "🔄 Inverser"], ["cutout", "🪄 Détourage auto"],
]);

const FORMATS_CREATE = Object.freeze([["🎵 Pochette 1400", 1400, 1400], ["▶️ Miniature YT", 1280, 720],
  ["📱 Story / Reel", 1080, 1920], ["📃 Affiche A4", 1240, 1754]]);
const GRADIENTS = Object.freeze(["#0f172a,#4f46e5,#06b6d4", "#7c2d12,#ea580c,#facc15", "#064e3b,#10b981,#a7f3d0", "#4c1d95,#ec4899,#f43f5e"]);
const TITLE_STYLES = Object.freeze([["gradient", "Dégradé Métallique + Ombre"], ["neon", "Effet Néon Lumineux"],
  ["3d", "Effet 3D Extrudé"], ["outline", "Contour Épais (Style YouTube)"], ["solid", "Couleur Unie"]]);
const STICKERS = Object.freeze(["🔥", "⭐", "🚀", "👑", "✅", "🎵", "NOUVEAU"]);

const button = (id, text, extra = {}) => el("button", { type: "button", id, class: "vone-btn pv-btn", ...extra }, text);

/** A labelled range with its value shown beside it. */
function slider(id, label, min, max, value, step = 1) {
  const input = el("input", { type: "range", id, min: String(min), max: String(max), step: String(step), value: String(value) });
  const shown = el("span", { class: "pv-val", id: `${id}Val` }, String(value));
  return el("label", { class: "pv-slider" }, el("span", { class: "pv-slider-label" }, label), input, shown);
}

function select(id, options, extra = {}) {
  const node = el("select", { id, class: "vone-select pv-select", ...extra });
  for (const [value, label] of options) node.append(el("option", { value }, label));
  return node;
}

const group = (title, ...children) => el("details", { class: "pv-group", open: "" }, el("summary", {}, title), ...children);

function presetButtons(prefix) {
  return el("div", { class: "pv-presets" }, ...PRESETS.map((p) => el("button", { type: "button", class: "vone-btn pv-btn pv-preset", "data-pp": p.key, id: `${prefix}${p.key}` }, p.label)));
}

function formatSelect(id) {
  return select(id, EXPORT_FORMATS.map((f) => [f.mime, f.label]));
}

function toolbar() {
  return el("div", { class: "pv-toolbar" },
    button("pvOpen", "📂 Ouvrir"), button("pvProject", "💼 Projet", { "data-only": "studio" }),
    button("pvNew", "✨ Nouveau", { "data-only": "studio" }),
    button("pvPrev", mirroredIcon("◀"), { title: "Photo précédente" }), button("pvNext", mirroredIcon("▶"), { title: "Photo suivante" }),
    button("pvZoomOut", "−", { title: "Zoom −" }), el("span", { id: "pvZoomLabel", class: "pv-zoom-label" }, "Auto"),
    button("pvZoomIn", "+", { title: "Zoom +" }), button("pvFit", "Ajuster"),
    button("pvGrid", "⊞ Grille", { "data-only": "studio" }),
    button("pvRotL", "⟲", { title: "Rotation −90°" }), button("pvRotR", "⟳", { title: "Rotation +90°" }),
    button("pvFlipH", "⇋", { title: "Miroir horizontal" }), button("pvFlipV", "⇅", { title: "Miroir vertical" }),
    button("pvUndo", mirroredIcon("↶"), { title: "Annuler (Ctrl+Z)" }), button("pvRedo", mirroredIcon("↷"), { title: "Rétablir (Ctrl+Y)" }),
    button("pvCompare", "👁 Comparer"),
    button("pvToStudio", "🎨 Retouche Pro", { "data-only": "viewer" }),
    button("pvToViewer", "👁 Visionneuse", { "data-only": "studio" }),
    el("span", { id: "pvDocTitle", class: "pv-doc-title" }),
    button("pvSave", "💾 Enregistrer", { class: "vone-btn vone-btn-primary pv-btn" }));
}

function optionsBar() {
  return el("div", { class: "pv-options", id: "pvOptions", "data-only": "studio" },
    el("span", { class: "pv-tool-name", id: "pvToolName" }), el("span", { class: "pv-tool-hint", id: "pvToolHint" }),
    el("input", { type: "color", id: "pvFg", value: "#ef4444", title: "Couleur de premier plan" }),
    button("pvSwap", "⇄", { title: "Inverser les couleurs (X)" }),
    el("input", { type: "color", id: "pvBg", value: "#ffffff", title: "Couleur d’arrière-plan" }),
    slider("pvSize", "Taille", 2, 140, 24), slider("pvOpacity", "Opacité", 5, 100, 100),
    slider("pvHardness", "Dureté", 10, 100, 85), slider("pvTolerance", "Tolérance", 4, 110, 32),
    el("span", { id: "pvGradWrap", class: "pv-inline", hidden: "" }, select("pvGradMode", [["linear", "Linéaire"], ["radial", "Radial"]])),
    el("label", { class: "pv-check" }, el("input", { type: "checkbox", id: "pvFill" }), "Remplir"),
    button("pvAutoCut", "🪄 Détourage auto"),
    el("span", { id: "pvMaskBadge", class: "vone-pill pv-badge", hidden: "" }, "🎭 Édition du masque"),
    el("span", { id: "pvSelActions", class: "pv-inline", hidden: "" },
      button("pvSelGrow", "+3px"), button("pvSelInvert", "Inverser"), button("pvSelFeather", "Adoucir 6px"),
      button("pvSelDelete", "Supprimer"), button("pvSelClear", "✕")),
    el("span", { id: "pvCropActions", class: "pv-inline", hidden: "" }, button("pvCropApply", "✂️ Valider"), button("pvCropCancel", "Annuler")));
}

/** The rail shows each tool's icon: the name's first word; two emoji get a smaller face. */
function toolRail() {
  return el("div", { class: "pv-rail", id: "pvRail", "data-only": "studio" },
    ...TOOLS.map((t) => {
      const icon = t.name.split(" ")[0];
      const pair = /\p{Extended_Pictographic}.*\p{Extended_Pictographic}/u.test(icon);
      return el("button", { type: "button", class: `pv-tool${pair ? " is-pair" : ""}`, "data-tool": t.id,
        title: `${t.name}${t.key ? ` (${t.key})` : ""}` }, icon);
    }));
}

function stage() {
  return el("div", { class: "pv-center" },
    el("div", { class: "pv-stage", id: "pvStage" },
      el("div", { class: "pv-canvas-wrap", id: "pvCanvasWrap" }, el("canvas", { id: "pvCanvas", class: "pv-canvas", width: "1", height: "1" })),
      el("button", { type: "button", class: "pv-arrow pv-arrow-left", id: "pvArrowPrev", hidden: "" }, mirroredIcon("‹")),
      el("button", { type: "button", class: "pv-arrow pv-arrow-right", id: "pvArrowNext", hidden: "" }, mirroredIcon("›")),
      el("div", { class: "pv-empty", id: "pvEmpty" },
        button("pvEmptyOpen", "📂 Ouvrir une photo", { class: "vone-btn vone-btn-primary pv-btn" }),
        button("pvEmptyNew", "🎨 Nouveau montage"),
        button("pvRecover", "♻️ Récupérer la session", { hidden: "" }))),
    el("div", { class: "pv-filmstrip", id: "pvFilm", hidden: "" }));
}

function viewerPanel() {
  return el("div", { class: "pv-panel-body", id: "pvViewerPanel", "data-only": "viewer" },
    el("div", { class: "vone-card pv-card pv-studio-card" }, el("strong", {}, "Studio Calques"), button("pvCardStudio", "🎨 Retouche Pro")),
    el("div", { class: "vone-card pv-card" }, el("h4", {}, "⚡ Retouche rapide (sans calque)"), presetButtons("pvVp_"),
      slider("pvVBright", "Luminosité", 40, 180, 100), slider("pvVContrast", "Contraste", 40, 180, 100),
      slider("pvVSat", "Saturation", 0, 200, 100), slider("pvVVignette", "Vignette", 0, 85, 0),
      el("div", { class: "pv-row" }, button("pvVCrop", "✂️ Recadrer"), button("pvVReset", "↺ Réinitialiser"))),
    el("div", { class: "vone-card pv-card" },
      el("div", { class: "pv-row" }, formatSelect("pvVFormat"), slider("pvVQuality", "Qualité", 40, 100, 92))),
    el("div", { class: "pv-row pv-wrap" }, button("pvExif", "🔍 Infos EXIF"), button("pvIdPhoto", "🪪 Photo ID"),
      button("pvFolder", "📂 Dossier"), button("pvTrash", "🗑️", { title: "Mettre à la corbeille" })),
    el("div", { class: "vone-card pv-card pv-meta", id: "pvMeta" }));
}

function studioTab() {
  return el("div", { class: "pv-tab-body", "data-tab": "studio" },
    el("div", { class: "pv-row" }, el("strong", {}, "📊 Histogramme temps réel"), button("pvLiveReset", "↺ Réinit. réglage")),
    el("canvas", { id: "pvHisto", class: "pv-histo", width: "256", height: "80" }),
    group("☀️ Développement RAW (En direct)", slider("pvLTemp", "Température", -60, 60, 0), slider("pvLVib", "Vibrance", -60, 80, 0),
      slider("pvLClar", "Clarté", -40, 80, 0), slider("pvLShad", "Ombres", -60, 80, 0), slider("pvLHigh", "Hautes lumières", -60, 80, 0)),
    group("🎨 Mélangeur TSL", select("pvLHslRange", [["all", "Toutes les couleurs"], ["red", "Rouges"], ["yellow", "Jaunes"],
      ["green", "Verts"], ["cyan", "Cyans"], ["blue", "Bleus"], ["magenta", "Magentas"]]),
    slider("pvLHue", "Teinte", -90, 90, 0), slider("pvLSat", "Saturation", -100, 100, 0), slider("pvLLum", "Luminance", -80, 80, 0)),
    group("📉 Niveaux", slider("pvLBlack", "Point Noir", 0, 180, 0), slider("pvLGamma", "Gamma", 0.3, 2.8, 1, 0.05),
      slider("pvLWhite", "Point Blanc", 80, 255, 255)),
    group("📈 Courbes", el("canvas", { id: "pvCurve", class: "pv-curve", width: "160", height: "160" }),
      slider("pvLCurveS", "Ombres", 0, 255, 64), slider("pvLCurveM", "Tons moyens", 0, 255, 128), slider("pvLCurveH", "Hautes lumières", 0, 255, 192),
      el("div", { class: "pv-row" }, select("pvLCurveCh", [["rgb", "RVB"], ["r", "Rouge"], ["g", "Vert"], ["b", "Bleu"]]), button("pvLCurveReset", "↺ Réinit."))),
    group("⚖️ Balance des couleurs", slider("pvLBalR", "Cyan ↔ Rouge", -80, 80, 0), slider("pvLBalG", "Magenta ↔ Vert", -80, 80, 0),
      slider("pvLBalB", "Jaune ↔ Bleu", -80, 80, 0), select("pvLBalRange", [["mid", "Tons moyens"], ["shd", "Ombres"], ["hgl", "Hautes lumières"]])),
    group("⤢ Transformation libre / Redresser", slider("pvLRot", "Rotation calque", -180, 180, 0), slider("pvLScale", "Échelle", 20, 250, 100),
      slider("pvLSkew", "Inclinaison H", -45, 45, 0), el("div", { class: "pv-row" }, button("pvLCenter", "⌖ Centrer"), button("pvLFit", "⛶ Ajuster toile"))),
    group("🧪 Filtres Studio & Artistiques", el("div", { class: "pv-filters" },
      ...FILTER_BUTTONS.map(([key, label]) => el("button", { type: "button", class: "vone-btn pv-btn", "data-filter": key }, label)))));
}

function layersTab() {
  return el("div", { class: "pv-tab-body", "data-tab": "layers", hidden: "" },
    el("div", { class: "pv-row pv-wrap" }, button("pvLayerAdd", "+ Calque"), button("pvLayerImport", "🖼️ Importer img"),
      button("pvLayerDup", "📑 Dupliquer"), button("pvLayerMerge", "⬇ Fusionner"), button("pvMaskAdd", "🎭 + Masque"),
      button("pvMaskApply", "✓ Appliquer masque"), button("pvFlatten", "🥞 Aplatir tout")),
    el("div", { class: "pv-layer-list", id: "pvLayerList" }),
    el("label", { class: "pv-field" }, "Mode", select("pvLayerBlend", BLEND_MODES)),
    slider("pvLayerOpacity", "Opacité", 0, 100, 100),
    el("div", { class: "pv-row pv-wrap" },
      el("label", { class: "pv-check" }, el("input", { type: "checkbox", id: "pvLockAlpha" }), "Verr. alpha"),
      el("label", { class: "pv-check" }, el("input", { type: "checkbox", id: "pvPaintMask", disabled: "" }), "Peindre masque")),
    ...[["Shadow", "Ombre portée", "#000000"], ["Stroke", "Contour", "#ffffff"], ["Glow", "Lueur externe", "#38bdf8"]].map(([key, label, colour]) =>
      el("div", { class: "pv-row" }, el("label", { class: "pv-check" }, el("input", { type: "checkbox", id: `pvStyle${key}` }), label),
        el("input", { type: "color", id: `pvStyle${key}Color`, value: colour }))));
}

function createTab() {
  return el("div", { class: "pv-tab-body", "data-tab": "create", hidden: "" },
    el("div", { class: "pv-grid2" }, ...FORMATS_CREATE.map(([label, w, h]) =>
      el("button", { type: "button", class: "vone-btn pv-btn", "data-format": `${w}x${h}` }, label))),
    el("div", { class: "pv-gradients" }, ...GRADIENTS.map((stops) =>
      el("button", { type: "button", class: "pv-gradient", "data-gradient": stops, title: "Fond dégradé", style: `background: linear-gradient(135deg, ${stops.split(",")[0]}, ${stops.split(",")[1]} 55%, ${stops.split(",")[2]})` }))),
    el("label", { class: "pv-field" }, "Style du titre", select("pvTitleStyle", TITLE_STYLES)),
    slider("pvTitleSize", "Taille du titre", 22, 180, 72),
    button("pvTitleAdd", "➕ Ajouter un titre au centre"),
    el("div", { class: "pv-stickers" }, ...STICKERS.map((s) => el("button", { type: "button", class: "vone-btn pv-btn pv-sticker", "data-sticker": s }, s))));
}

function quickTab() {
  return el("div", { class: "pv-tab-body", "data-tab": "quick", hidden: "" }, presetButtons("pvSp_"),
    slider("pvQBright", "Luminosité", 40, 180, 100), slider("pvQContrast", "Contraste", 40, 180, 100),
    slider("pvQSat", "Saturation", 0, 200, 100), slider("pvQSepia", "Sépia", 0, 100, 0), slider("pvQHue", "Teinte", -180, 180, 0),
    slider("pvQVignette", "Vignette", 0, 85, 0), slider("pvQBlur", "Flou", 0, 14, 0), button("pvQInvert", "Inverser les couleurs"));
}

function exportTab() {
  return el("div", { class: "pv-tab-body", "data-tab": "export", hidden: "" },
    el("label", { class: "pv-field" }, "Format", formatSelect("pvExpFormat")),
    slider("pvExpQuality", "Qualité", 40, 100, 92),
    el("div", { class: "pv-row" },
      el("label", { class: "pv-field" }, "Largeur", el("input", { type: "number", id: "pvExpW", class: "vone-input", min: "16", max: "8000" })),
      el("label", { class: "pv-field" }, "Hauteur", el("input", { type: "number", id: "pvExpH", class: "vone-input", min: "16", max: "8000" }))),
    el("div", { class: "pv-estimate", id: "pvEstimate" }),
    button("pvSaveAs", "💾 Enregistrer sous…", { class: "vone-btn vone-btn-primary pv-btn" }),
    button("pvSaveProject", "💼 Sauvegarder projet (.velmarix-img)"));
}

function studioPanel() {
  const tabs = [["studio", "🎛️ Studio"], ["layers", "📚 Calques"], ["create", "✨ Créer"], ["quick", "🌈 Rapide"], ["export", "💾 Export"]];
  return el("div", { class: "pv-panel-body", id: "pvStudioPanel", "data-only": "studio" },
    el("div", { class: "vone-card pv-card pv-nav" }, el("strong", {}, "🧭 Navigation"),
      el("canvas", { id: "pvNavCanvas", class: "pv-nav-canvas", width: "220", height: "124" }),
      el("div", { class: "pv-row" }, el("input", { type: "range", id: "pvNavZoom", min: "15", max: "500", value: "100" }),
        button("pvNavMinus", "−"), button("pvNavPlus", "+"), button("pvNav100", "100%"), button("pvNavAuto", "Auto"))),
    el("div", { class: "pv-tabs" }, ...tabs.map(([key, label]) => el("button", { type: "button", class: "pv-tab", "data-tab": key }, label))),
    studioTab(), layersTab(), createTab(), quickTab(), exportTab());
}

/** Builds the view into the section; returns the root. */
function buildLayout(section) {
  const root = el("div", { class: "pv-root", id: "pvRoot" },
    el("div", { class: "pv-switcher" }, button("pvOpenTop", "Ouvrir un fichier…"),
      el("div", { class: "pv-modes" }, ...MODES.map(([mode, label]) => el("button", { type: "button", class: "pv-mode", "data-mode": mode }, label))),
      el("span", { class: "pv-status", id: "pvStatus" })),
    el("div", { class: "pv-lrhost", id: "lrHost", hidden: "" }),
    el("div", { class: "pv-editor", id: "pvEditor" }, toolbar(), optionsBar(),
      el("div", { class: "pv-body" }, toolRail(), stage(), el("aside", { class: "pv-panel" }, viewerPanel(), studioPanel()))));
  section.replaceChildren(root);
  return root;
}

export { buildLayout, FILTER_BUTTONS, MODES };
