// Shows the theme and the text size on the page: body classes, colour scheme, the theme button,
// the rail subtitle and, in the girly theme, the rail's drawings.
import { GIRLY_ICONS } from "./girly-icons.js";
import {
  GIRLY_ON_TOAST,
  GIRLY_SUBTITLE,
  THEME_BUTTON_TOOLTIP,
  bodyClasses,
  currentTheme,
  nextTheme,
  themeButtonLabel,
} from "./theme-logic.js";

const SUN_ICON =
  '<svg viewBox="0 0 24 24" aria-hidden="true"><circle cx="12" cy="12" r="4"/><path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4"/></svg>';
const MOON_ICON =
  '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M20 14.5A8.5 8.5 0 0 1 9.5 4a8.5 8.5 0 1 0 10.5 10.5z"/></svg>';
// The third theme's label begins with its own heart: this drawing shows only where the label is
// reduced to an icon (narrow windows).
const HEART_ICON =
  '<svg class="vone-narrow-icon" viewBox="0 0 24 24" aria-hidden="true"><path d="M12 20.5s-7.5-4.6-7.5-10.2A4.3 4.3 0 0 1 12 7.6a4.3 4.3 0 0 1 7.5 2.7c0 5.6-7.5 10.2-7.5 10.2z"/></svg>';

/**
 * @typedef {Object} ThemeControllerOptions
 * @property {() => Record<string, unknown>} settings      the page's settings document
 * @property {(key: string, value: unknown) => Promise<unknown>} storeSet
 * @property {(text: string) => void} showToast
 * @property {(appId: string) => void} redraw             redraws a view when it is on screen
 * @property {() => {brandSub: string}} languageStrings  the current language's texts
 * @property {Document} [document]
 */

class ThemeController {
  /** @type {ThemeControllerOptions} */
  #options;
  /** @type {Document} */
  #document;

  /** @param {ThemeControllerOptions} options */
  constructor(options) {
    this.#options = options;
    this.#document = options.document ?? globalThis.document;
  }

  /** @returns {import("./theme-logic.js").Theme} */
  get current() {
    return currentTheme(this.#options.settings());
  }

  isGirly() {
    return this.current === "girly";
  }

  /** Shows the settings' theme and text size (at start, after a theme or text-size change). */
  apply() {
    const theme = this.current;
    const doc = this.#document;
    const body = doc.body;
    for (const [name, on] of bodyClasses(theme, this.#options.settings().textSize)) {
      body.classList.toggle(name, on);
    }
    doc.documentElement.style.colorScheme = theme === "dark" ? "dark" : "light";
    this.refreshButton();
    const subtitle = doc.getElementById("voneBrandSub");
    if (subtitle) subtitle.textContent = theme === "girly" ? GIRLY_SUBTITLE : this.#options.languageStrings().brandSub;
    this.#showRailDrawings(theme === "girly");
  }

  /** The theme button: its icon, its label and its tooltip. */
  refreshButton() {
    const button = this.#document.getElementById("topThemeBtn");
    if (!button) return;
    const theme = this.current;
    const label = this.#document.createElement("span");
    label.className = "vone-btn-label";
    label.textContent = themeButtonLabel(theme);
    button.innerHTML = theme === "girly" ? HEART_ICON : theme === "dark" ? MOON_ICON : SUN_ICON;
    button.append(label);
    button.title = THEME_BUTTON_TOOLTIP;
  }

  /**
   * Makes a theme the settings' theme, shows it and stores the settings (a failed write is not
   * reported: the theme still applies to this page).
   * @param {import("./theme-logic.js").Theme} theme
   */
  set(theme) {
    const { settings, storeSet, showToast, redraw } = this.#options;
    const document = settings();
    document.theme = theme;
    document.dark = theme === "dark";
    this.apply();
    redraw("home");
    redraw("settings");
    storeSet("settings", document).catch(() => {});
    if (theme === "girly") showToast(GIRLY_ON_TOAST);
  }

  /** The theme button: light, then dark, then girly, then light again. */
  cycle() {
    this.set(nextTheme(this.current));
  }

  // The original drawing of each rail button is kept on the element while the girly one shows.
  #showRailDrawings(girly) {
    for (const button of this.#document.querySelectorAll(".vone-nav-btn[data-app]")) {
      const icon = button.querySelector(".vone-nav-icon");
      const drawing = GIRLY_ICONS[button.getAttribute("data-app") ?? ""];
      if (!icon || !drawing) continue;
      if (girly) {
        if (!icon.hasAttribute("data-orig-svg")) icon.setAttribute("data-orig-svg", icon.innerHTML);
        icon.innerHTML = drawing;
      } else if (icon.hasAttribute("data-orig-svg")) {
        icon.innerHTML = icon.getAttribute("data-orig-svg") ?? "";
        icon.removeAttribute("data-orig-svg");
      }
    }
  }
}

export { ThemeController };
