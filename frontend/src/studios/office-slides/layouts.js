// The slide layouts, the deck templates and the default deck. None of this touches the page.

import { themeOf } from "./themes.js";

/** An id of the editor: the prefix and `length` random base-36 characters. */
function uid(prefix = "sl_", length = 7) {
  let out = "";
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return prefix + out.slice(0, length);
}

/**
 * @typedef {{id: string, type: "text", x: number, y: number, w: number, h: number, text: string,
 *   size?: number, bold?: boolean, italic?: boolean, color?: string, align?: string}} TextItem
 * @typedef {{id: string, type: "shape", x: number, y: number, w: number, h: number, bg?: string, radius?: number}} ShapeItem
 * @typedef {{id: string, type: "image", x: number, y: number, w: number, h: number, src: string}} ImageItem
 * @typedef {{id: string, notes: string, items: (TextItem|ShapeItem|ImageItem)[]}} Slide
 * @typedef {{title: string, theme: string, slides: Slide[]}} Deck
 */

/** @returns {TextItem} */
function text(x, y, w, h, lines, size, color, { bold = false, align = "left" } = {}) {
  const value = Array.isArray(lines) ? lines.join("\n") : lines;
  return { id: uid(), type: "text", x, y, w, h, text: value, size, bold, italic: false, color, align };
}

/** @returns {ShapeItem} */
function shape(x, y, w, h, bg, radius) {
  return { id: uid(), type: "shape", x, y, w, h, bg, radius };
}

/** @param {any[]} items @returns {Slide} */
const slideOf = (items) => ({ id: uid(), notes: "", items });

/**
 * A new slide of a layout ("title", "two-col", "kpi"; any other key gives "content") in the colours
 * of a theme key ("dark" when unknown).
 * @param {string} layout @param {unknown} themeKey @returns {Slide}
 */
function makeSlide(layout, themeKey) {
  const t = themeOf(themeKey);
  switch (layout) {
    case "title":
      return slideOf([
        shape(0.06, 0.24, 0.08, 0.012, t.accent, 8),
        text(0.06, 0.29, 0.88, 0.22, "Titre de votre Présentation", 46, t.text, { bold: true }),
        text(0.06, 0.54, 0.78, 0.16, "Sous-titre, date ou nom de l’intervenant — 100 % créé hors-ligne sur Velmarix", 22, t.muted),
      ]);
    case "two-col":
      return slideOf([
        text(0.06, 0.07, 0.88, 0.12, "Comparaison en 2 colonnes", 32, t.text, { bold: true }),
        shape(0.06, 0.23, 0.42, 0.66, t.bg2, 14),
        text(0.09, 0.28, 0.36, 0.56, ["Colonne A", "", "• Point clé 1", "• Point clé 2", "• Avantage principal"], 20, t.text),
        shape(0.52, 0.23, 0.42, 0.66, t.bg2, 14),
        text(0.55, 0.28, 0.36, 0.56, ["Colonne B", "", "• Résultat mesuré", "• Prochaine étape", "• Objectif 2026"], 20, t.text),
      ]);
    case "kpi":
      return slideOf([
        text(0.08, 0.18, 0.84, 0.24, "100 %", 92, t.accent, { bold: true, align: "center" }),
        text(0.12, 0.49, 0.76, 0.14, "Chiffre clé ou citation marquante", 30, t.text, { bold: true, align: "center" }),
        text(0.16, 0.66, 0.68, 0.14, "Double-cliquez sur n’importe quel texte pour le modifier instantanément.", 19, t.muted, { align: "center" }),
      ]);
    default:
      return slideOf([
        text(0.06, 0.08, 0.88, 0.13, "Titre de la diapositive", 34, t.text, { bold: true }),
        shape(0.06, 0.22, 0.12, 0.008, t.accent, 4),
        text(0.06, 0.28, 0.88, 0.58, ["• Premier point important à présenter", "• Deuxième idée avec données concrètes", "• Troisième point et conclusion claire"], 23, t.text),
      ]);
  }
}

/** The cover slide every template starts with. */
function coverSlide(t, title, subtitle) {
  return slideOf([
    shape(0.06, 0.24, 0.09, 0.014, t.accent, 8),
    text(0.06, 0.30, 0.88, 0.22, title, 44, t.text, { bold: true }),
    text(0.06, 0.54, 0.80, 0.16, subtitle, 22, t.muted),
  ]);
}

/**
 * A whole deck of a template: "entreprise" (also any unknown key), "expose", "pitch", "portfolio".
 * @param {string} key @returns {Deck}
 */
function makeDeckTemplate(key) {
  switch (key) {
    case "expose": {
      const theme = "minimal";
      const t = themeOf(theme);
      return {
        title: "expose-scolaire-universitaire",
        theme,
        slides: [
          coverSlide(t, "Titre de votre Exposé / Soutenance", "Nom Prénom • Classe / Filière • Date 2026"),
          slideOf([
            text(0.06, 0.08, 0.88, 0.12, "Sommaire de la présentation", 34, t.text, { bold: true }),
            text(0.06, 0.26, 0.88, 0.60, ["1. Introduction & Problématique", "2. Analyse & Exemples concrets", "3. Résultats clés", "4. Conclusion & Ouverture"], 24, t.text),
          ]),
          makeSlide("two-col", theme),
          slideOf([
            text(0.08, 0.30, 0.84, 0.18, "Merci pour votre attention !", 44, t.accent, { bold: true, align: "center" }),
            text(0.14, 0.54, 0.72, 0.14, "Questions & échanges avec le jury", 22, t.muted, { align: "center" }),
          ]),
        ],
      };
    }
    case "pitch": {
      const theme = "cyber";
      const t = themeOf(theme);
      return {
        title: "pitch-projet-startup",
        theme,
        slides: [
          coverSlide(t, "Votre Projet en Une Phrase Forte", "Le problème résolu & votre proposition de valeur unique"),
          slideOf([
            text(0.06, 0.08, 0.88, 0.12, "Le Problème & Notre Solution", 34, t.text, { bold: true }),
            shape(0.06, 0.24, 0.42, 0.64, t.bg2, 14),
            shape(0.52, 0.24, 0.42, 0.64, t.bg2, 14),
            text(0.09, 0.29, 0.36, 0.52, ["Problème actuel", "", "• Solutions complexes", "• Coûts élevés", "• Perte de temps"], 20, t.text),
            text(0.55, 0.29, 0.36, 0.52, ["Notre Solution", "", "• Simple et rapide", "• 100 % accessible", "• Résultats mesurables"], 20, t.accent),
          ]),
          makeSlide("kpi", theme),
        ],
      };
    }
    case "portfolio": {
      const theme = "pink";
      const t = themeOf(theme);
      return {
        title: "portfolio-creatif",
        theme,
        slides: [
          coverSlide(t, "Portfolio Créatif & Réalisations", "Direction artistique • Projets sélectionnés • Contact"),
          makeSlide("two-col", theme),
          makeSlide("kpi", theme),
        ],
      };
    }
    default: {
      const theme = "blue";
      const t = themeOf(theme);
      return {
        title: "presentation-entreprise",
        theme,
        slides: [
          coverSlide(t, "Bilan & Stratégie Entreprise 2026", "Présentation officielle • Équipe & Objectifs"),
          makeSlide("content", theme),
          makeSlide("two-col", theme),
          makeSlide("kpi", theme),
        ],
      };
    }
  }
}

/** The deck of a first start: four slides of the main layouts in the dark theme. @returns {Deck} */
function defaultDeck() {
  const theme = "dark";
  return { title: "presentation-2026", theme, slides: ["title", "content", "two-col", "kpi"].map((layout) => makeSlide(layout, theme)) };
}

/**
 * The deck kept under the storage key, or null when the text is not JSON or holds no slide list
 * with at least one slide (the caller then starts from the default deck).
 * @param {string|null} stored @returns {Deck|null}
 */
function parseStoredDeck(stored) {
  let value;
  try {
    value = JSON.parse(stored ?? "null");
  } catch {
    return null;
  }
  if (!value || typeof value !== "object" || !Array.isArray(value.slides) || value.slides.length === 0) return null;
  const slides = value.slides
    .filter((slide) => slide && typeof slide === "object")
    .map((slide) => ({
      id: typeof slide.id === "string" ? slide.id : uid(),
      notes: typeof slide.notes === "string" ? slide.notes : "",
      items: Array.isArray(slide.items) ? slide.items.filter((item) => item && typeof item === "object") : [],
    }));
  if (slides.length === 0) return null;
  return { title: typeof value.title === "string" ? value.title : "", theme: typeof value.theme === "string" ? value.theme : "dark", slides };
}

/**
 * A copy of a slide with new ids for itself and its items, and the same notes.
 * @param {Slide} slide @returns {Slide}
 */
function copySlide(slide) {
  return { id: uid(), notes: slide.notes, items: slide.items.map((item) => ({ ...item, id: uid() })) };
}

export { copySlide, defaultDeck, makeDeckTemplate, makeSlide, parseStoredDeck, uid };
