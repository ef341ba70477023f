// The deck themes and how a theme change carries the items that used the old theme's colours.
// None of this touches the page.

/**
 * @typedef {{name: string, bg: string, bg2: string, text: string, muted: string, accent: string}} SlideTheme
 */

/** @type {Readonly<Record<string, Readonly<SlideTheme>>>} */
const THEMES = Object.freeze({
  dark: Object.freeze({ name: "Sombre Moderne", bg: "#0f172a", bg2: "#1e293b", text: "#f8fafc", muted: "#94a3b8", accent: "#38bdf8" }),
  blue: Object.freeze({ name: "Business Bleu", bg: "#ffffff", bg2: "#eff6ff", text: "#0f172a", muted: "#475569", accent: "#2563eb" }),
  minimal: Object.freeze({ name: "Minimaliste", bg: "#fafafa", bg2: "#f1f5f9", text: "#111827", muted: "#64748b", accent: "#4f46e5" }),
  emerald: Object.freeze({ name: "Émeraude Pro", bg: "#064e3b", bg2: "#065f46", text: "#ecfdf5", muted: "#a7f3d0", accent: "#34d399" }),
  cyber: Object.freeze({ name: "Néon Cyber", bg: "#09090b", bg2: "#18181b", text: "#fafafa", muted: "#a1a1aa", accent: "#a855f7" }),
  cream: Object.freeze({ name: "Éditorial Crème", bg: "#fffbeb", bg2: "#fef3c7", text: "#1c1917", muted: "#57534e", accent: "#d97706" }),
  pink: Object.freeze({ name: "Pastel Girly 🎀", bg: "#fff5fa", bg2: "#fce7f3", text: "#4a1230", muted: "#9d4e78", accent: "#ec4899" }),
});

/** A known theme key, else "dark" (an unknown key draws as the dark theme). @param {unknown} key */
function themeKeyOf(key) {
  return typeof key === "string" && Object.hasOwn(THEMES, key) ? key : "dark";
}

/** The colours of a theme key; an unknown key gives the dark theme. @param {unknown} key */
function themeOf(key) {
  return THEMES[themeKeyOf(key)];
}

const sameColour = (a, b) => typeof a === "string" && a.trim().toLowerCase() === b.toLowerCase();

/**
 * Moves a deck to another theme: texts in the old text, muted or accent colour (tested in that
 * order) take the new theme's colour of the same role, and shapes filled with the old accent or
 * second background take the new one. Colours the user chose stay. The deck is changed in place.
 * @param {{theme?: string, slides: {items: any[]}[]}} deck
 * @param {string} newKey
 */
function remapTheme(deck, newKey) {
  const from = themeOf(deck.theme);
  const to = themeOf(newKey);
  deck.theme = themeKeyOf(newKey);
  for (const slide of deck.slides) {
    for (const item of slide.items) {
      if (item.type === "text") {
        const role = ["text", "muted", "accent"].find((key) => sameColour(item.color, from[key]));
        if (role) item.color = to[role];
      } else if (item.type === "shape") {
        const role = ["accent", "bg2"].find((key) => sameColour(item.bg, from[key]));
        if (role) item.bg = to[role];
      }
    }
  }
  return deck;
}

export { THEMES, remapTheme, themeKeyOf, themeOf };
