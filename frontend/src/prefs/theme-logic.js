// The visual themes and the text size: which theme the settings ask for, the order the theme
// button cycles through, and the classes each choice puts on the page. Pure.

/** @typedef {"light"|"dark"|"girly"} Theme */
/** @typedef {"normal"|"large"|"xlarge"} TextSize */

/** @type {ReadonlyArray<Theme>} the theme button's cycle */
const THEMES = Object.freeze(["light", "dark", "girly"]);

/**
 * The theme the settings ask for: their theme when it is one of the three, else dark when the
 * older dark switch is on, else light.
 * @param {{theme?: unknown, dark?: unknown}} settings
 * @returns {Theme}
 */
function currentTheme(settings) {
  const theme = settings?.theme;
  if (theme === "girly" || theme === "dark" || theme === "light") return theme;
  return settings?.dark === true ? "dark" : "light";
}

/** The theme after this one on the theme button: light, dark, girly, light… @param {Theme} theme */
function nextTheme(theme) {
  return THEMES[(THEMES.indexOf(theme) + 1) % THEMES.length];
}

/**
 * The body classes of a theme and a text size; every class of the list is either added or removed.
 * @param {Theme} theme
 * @param {unknown} textSize
 * @returns {Array<[string, boolean]>}
 */
function bodyClasses(theme, textSize) {
  return [
    ["vone-dark", theme === "dark"],
    ["theme-dark", theme === "dark"],
    ["vone-girly", theme === "girly"],
    ["theme-girly", theme === "girly"],
    ["vone-text-lg", textSize === "large"],
    ["vone-text-xl", textSize === "xlarge"],
  ];
}

/** The label of the top bar's theme button (these three are not translated). @param {Theme} theme */
function themeButtonLabel(theme) {
  if (theme === "girly") return "💖 Ultra Girly";
  return theme === "dark" ? "Sombre" : "Clair";
}

const THEME_BUTTON_TOOLTIP = "Changer le thème (Clair / Sombre / Ultra Girly)";
const GIRLY_SUBTITLE = "🎀 Édition Ultra Girly ♡";
const GIRLY_ON_TOAST = "💖 Thème Ultra Girly activé !";

export {
  GIRLY_ON_TOAST,
  GIRLY_SUBTITLE,
  THEMES,
  THEME_BUTTON_TOOLTIP,
  bodyClasses,
  currentTheme,
  nextTheme,
  themeButtonLabel,
};
