// The fixed DOM of the photo library host: library, development and batch panes. Only fixed texts
// go in here; names from files are set as text by the host.
import { el } from "../../../services/dom.js";
import { COLOR_LABELS } from "./catalog.js";

const btn = (id, text, extra = {}) => el("button", { type: "button", id, class: "vone-btn lr-btn", ...extra }, text);
const sel = (id, options) => {
  const node = el("select", { id, class: "vone-select lr-select" });
  for (const [value, label] of options) node.append(el("option", { value }, label));
  return node;
};
const card = (title, ...children) => el("section", { class: "lr-card" }, el("h4", { class: "lr-card-title" }, title), ...children);

const DEV_SLIDERS = Object.freeze([
  ["Lumière & Tonalité", true, [["exposure", "Exposition (IL)", -2.5, 2.5, 0.05], ["contrast", "Contraste"], ["highlights", "Hautes lumières"],
    ["shadows", "Ombres"], ["whites", "Blancs"], ["blacks", "Noirs"]]],
  ["Couleur & Balance", true, [["temp", "Température"], ["tint", "Teinte"], ["vibrance", "Vibrance"], ["saturation", "Saturation"]]],
  ["Détails & Effets", false, [["clarity", "Clarté locale"], ["sharpen", "Netteté", 0, 100], ["vignette", "Vignette optique"], ["sepia", "Patine Sépia", 0, 100]]],
]);
const QUICK_SLIDERS = Object.freeze([["exposure", "Exposition", -2.5, 2.5, 0.05], ["contrast", "Contraste"], ["temp", "Température"], ["vibrance", "Vibrance"]]);

function slider(prefix, [key, label, min = -100, max = 100, step = 1]) {
  return el("label", { class: "lr-slider" }, el("span", {}, label),
    el("input", { type: "range", "data-key": key, "data-prefix": prefix, min: String(min), max: String(max), step: String(step), value: "0" }),
    el("output", { "data-out": `${prefix}${key}` }, "0"));
}

const colourDots = (cls) => el("div", { class: `lr-dots ${cls}` }, ...COLOR_LABELS.map((c) =>
  el("button", { type: "button", class: "lr-dot", "data-color": c.id, title: c.label, style: `--dot:${c.color}` })));

function libraryPane() {
  return el("div", { class: "lr-pane lr-library", "data-tab": "library" },
    el("aside", { class: "lr-rail" },
      card("Explorateur PC", el("div", { class: "lr-row" }, btn("lrPickFolder", "Dossier…"), btn("lrImport", "Importer")),
        el("div", { id: "lrRoots", class: "lr-list" })),
      card("Sous-dossiers", el("label", { class: "lr-check" }, el("input", { type: "checkbox", id: "lrRecursive" }), "Récursif"),
        el("div", { id: "lrFolders", class: "lr-list" })),
      card("Catalogue & Albums", btn("lrNewAlbum", "+ Album"), el("div", { id: "lrCollections", class: "lr-list" }))),
    el("div", { class: "lr-centre" },
      // A folder's path reads from its root rightwards in every language, as file names do.
      el("div", { class: "lr-path" }, btn("lrParent", "⬆", { title: "Dossier parent" }), el("div", { id: "lrCrumbs", class: "lr-crumbs", dir: "ltr" }),
        btn("lrRefresh", "⟳", { title: "Actualiser" }), btn("lrOpenFolder", "Ouvrir dossier")),
      el("div", { class: "lr-filters" },
        el("input", { type: "search", id: "lrSearch", class: "vone-input lr-search", placeholder: "Rechercher nom, appareil, mot-clé…" }),
        sel("lrMinRating", [["0", "Toutes notes"], ["1", "★ 1+"], ["2", "★★ 2+"], ["3", "★★★ 3+"], ["4", "★★★★ 4+"], ["5", "★★★★★ 5"]]),
        sel("lrFlag", [["all", "Tous statuts"], ["pick", "Retenues (P)"], ["reject", "Rejetées (X)"], ["none", "Sans drapeau"]]),
        sel("lrFormat", [["all", "Tous formats"], ["jpg", "JPEG"], ["png", "PNG"], ["webp", "WebP"], ["tiff", "TIFF"], ["bmp", "BMP"], ["raw", "RAW"]]),
        colourDots("lr-filter-dots"),
        sel("lrSort", [["name:asc", "Nom A→Z"], ["date:desc", "Plus récentes"], ["rating:desc", "Meilleure note"], ["size:desc", "Plus lourdes"], ["resolution:desc", "Résolution"]]),
        el("div", { class: "lr-seg" }, btn("lrViewGrid", "Grille", { "data-sub": "grid" }), btn("lrViewLoupe", "Loupe", { "data-sub": "loupe" }), btn("lrViewCompare", "Comparer", { "data-sub": "compare" })),
        el("input", { type: "range", id: "lrThumbSize", min: "125", max: "320", value: "185", title: "Taille des vignettes" })),
      el("div", { class: "lr-strip" }, el("span", { id: "lrSelCount" }, "0 sélectionnée(s)"), btn("lrSelAll", "Tout sél."), btn("lrSelNone", "Désél."),
        sel("lrBatchPreset", []), btn("lrPasteBatch", "Coller lot"), btn("lrRate5", "★★★★★"), btn("lrPickSel", "Retenir"),
        sel("lrAddAlbum", []), btn("lrGoBatch", "Convertir / Exporter (0)")),
      el("div", { id: "lrStage", class: "lr-stage" }, el("div", { id: "lrGrid", class: "lr-grid" }),
        el("div", { id: "lrLoupe", class: "lr-loupe", hidden: "" }), el("div", { id: "lrCompare", class: "lr-compare", hidden: "" })),
      el("div", { id: "lrStatus", class: "lr-status" }, "")),
    el("aside", { class: "lr-rail lr-right" },
      card("Histogramme RVB", el("canvas", { id: "lrHist", class: "lr-hist", width: "256", height: "90" })),
      card("Métadonnées & EXIF", el("dl", { id: "lrMeta", class: "lr-meta" })),
      card("Classement & Mots-clés", el("div", { id: "lrStars", class: "lr-stars" }), colourDots("lr-label-dots"),
        el("div", { id: "lrTags", class: "lr-tags" }), el("input", { id: "lrTagInput", class: "vone-input", placeholder: "+ Mot-clé…" })),
      card("Retouche rapide catalogue", ...QUICK_SLIDERS.map((s) => slider("q", s)),
        el("div", { class: "lr-row" }, btn("lrOpenDevelop", "Ouvrir Développement"), btn("lrToStudio", "Studio Calques")))));
}

function developPane() {
  return el("div", { class: "lr-pane lr-develop", "data-tab": "develop", hidden: "" },
    el("aside", { class: "lr-rail" },
      card("Préréglages Photo", btn("lrNewPreset", "+ Créer"), el("div", { id: "lrPresets", class: "lr-presets" })),
      card("Retouche en bloc", btn("lrCopy", "Copier réglages"), btn("lrPaste", "Coller réglages"), btn("lrSync", "Synchroniser lot (0)"), btn("lrReset", "Réinitialiser tout"))),
    el("div", { class: "lr-centre" },
      // The bar wraps between its groups (moving, retouching, zoom, handing over), never inside one.
      el("div", { class: "lr-devbar" }, el("span", { class: "lr-barset" }, btn("lrPrev", "‹ Préc."), btn("lrNext", "Suiv. ›")),
        el("span", { class: "lr-barset" }, btn("lrAuto", "Ton Auto"), btn("lrSplit", "Avant / Après"), btn("lrOriginal", "Original")),
        el("span", { class: "lr-barset" }, btn("lrRotL", "↺ -90°"), btn("lrRotR", "↻ +90°"), btn("lrFlip", "⇄"), btn("lrFit", "Ajuster"), btn("lrZoom", "100%")),
        el("span", { class: "lr-barset" }, btn("lrToViewer", "Visionneuse"), btn("lrToStudio2", "Calques Pro →"), btn("lrToBatch", "Exporter ce lot →"))),
      el("div", { id: "lrDevStage", class: "lr-devstage" }, el("canvas", { id: "lrDevCanvas", class: "lr-devcanvas" }),
        el("div", { id: "lrSplitHandle", class: "lr-split", hidden: "" }, el("span", {}, "AVANT"), el("span", {}, "APRÈS")),
        el("div", { id: "lrDevError", class: "lr-deverror", hidden: "" })),
      el("div", { id: "lrFilmstrip", class: "lr-filmstrip" })),
    el("aside", { class: "lr-rail lr-right" },
      card("Histogramme", el("canvas", { id: "lrDevHist", class: "lr-hist", width: "256", height: "90" }),
        el("div", { id: "lrDevStars", class: "lr-stars" }), el("div", { class: "lr-row" }, btn("lrDevPick", "Retenue"), btn("lrDevReject", "Rejetée"))),
      ...DEV_SLIDERS.map(([title, open, sliders]) => el("details", { class: "lr-card lr-group", ...(open ? { open: "" } : {}) },
        el("summary", {}, title), ...sliders.map((s) => slider("d", s)),
        ...(title === "Détails & Effets" ? [el("label", { class: "lr-check" }, el("input", { type: "checkbox", id: "lrBW" }), "Traitement Noir & Blanc monochrome")] : [])))));
}

function batchPane() {
  const field = (label, input) => el("label", { class: "lr-field" }, el("span", {}, label), input);
  return el("div", { class: "lr-pane lr-batch", "data-tab": "batch", hidden: "" },
    el("section", { class: "lr-card lr-settings" }, el("h4", { class: "lr-card-title" }, "Conversion & Exportation en bloc"),
      field("Source", sel("lrSource", [["selection", "Sélection"], ["picks", "Retenues (P)"], ["filtered", "Toutes les photos filtrées"]])),
      field("Format", sel("lrFormatOut", [["webp", "WebP"], ["jpg", "JPEG"], ["png", "PNG"], ["tiff", "TIFF"], ["bmp", "BMP"], ["ico", "ICO"], ["tga", "TGA"], ["pdf", "PDF album"]])),
      el("label", { class: "lr-field", id: "lrQualityRow" }, el("span", {}, "Qualité"), el("input", { type: "range", id: "lrQuality", min: "40", max: "100", value: "90" }), el("output", { id: "lrQualityOut" }, "90")),
      field("Redimensionnement", sel("lrResize", [["orig", "Taille d’origine"], ["maxEdge", "Bord max"], ["scale", "Pourcentage"], ["exact", "Taille exacte"]])),
      el("div", { class: "lr-row", id: "lrResizeMax", hidden: "" }, sel("lrMaxEdge", [3840, 2560, 2048, 1920, 1200, 800, 512].map((v) => [String(v), `${v} px`]))),
      el("div", { class: "lr-row", id: "lrResizeScale", hidden: "" }, el("input", { type: "range", id: "lrScale", min: "10", max: "100", step: "5", value: "50" }), el("output", { id: "lrScaleOut" }, "50 %")),
      el("div", { class: "lr-row", id: "lrResizeExact", hidden: "" }, el("input", { type: "number", id: "lrExactW", class: "vone-input", min: "16", max: "8000", value: "1920" }), "×",
        el("input", { type: "number", id: "lrExactH", class: "vone-input", min: "16", max: "8000", value: "1080" })),
      field("Nom", el("input", { id: "lrTemplate", class: "vone-input", value: "{name}_export" })),
      el("div", { id: "lrNamePreview", class: "lr-hint" }),
      field("Destination", el("div", { class: "lr-row" }, el("input", { id: "lrDest", class: "vone-input", readonly: "" }), btn("lrChooseDest", "Choisir…"))),
      field("Filigrane", el("input", { id: "lrWatermark", class: "vone-input" })),
      field("Position", sel("lrWatermarkPos", [["br", "Bas droite"], ["bl", "Bas gauche"], ["center", "Centré"]])),
      el("label", { class: "lr-check" }, el("input", { type: "checkbox", id: "lrApplyRecipes", checked: "" }), "Appliquer les retouches du catalogue"),
      el("label", { class: "lr-check" }, el("input", { type: "checkbox", id: "lrStripMeta", checked: "" }), "Supprimer métadonnées EXIF / GPS privées"),
      el("label", { class: "lr-check" }, el("input", { type: "checkbox", id: "lrOverwrite" }), "Écraser si le fichier existe déjà"),
      el("div", { class: "lr-row" }, btn("lrRun", "Lancer la conversion en bloc", { class: "vone-btn vone-btn-primary lr-btn" }), btn("lrCancel", "Annuler", { hidden: "" })),
      el("div", { id: "lrProgressLabel", class: "lr-hint" }), el("progress", { id: "lrProgress", max: "100", value: "0" }),
      el("div", { id: "lrSummary", class: "lr-summary" }), btn("lrOpenOut", "Ouvrir dossier de sortie", { hidden: "" })),
    el("section", { class: "lr-card lr-queue" }, el("div", { class: "lr-row" }, el("h4", { id: "lrQueueTitle", class: "lr-card-title" }, "File de traitement (0)"), btn("lrBackToLib", "← Modifier la sélection")),
      el("ol", { id: "lrQueue", class: "lr-queue-list" })));
}

function buildHost(root) {
  root.replaceChildren(el("div", { class: "lr-root", id: "lrRoot" }, libraryPane(), developPane(), batchPane()));
  return root.firstElementChild;
}

export { buildHost };
