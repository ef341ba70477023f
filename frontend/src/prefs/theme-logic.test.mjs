import { test } from "node:test";
import assert from "node:assert/strict";
import { GIRLY_ICONS } from "./girly-icons.js";
import { bodyClasses, currentTheme, nextTheme, themeButtonLabel } from "./theme-logic.js";
import { APP_IDS } from "../shell/apps.js";

test("currentTheme: a valid theme wins, then the older dark switch, else light", () => {
  const cases = [
    [{ theme: "girly", dark: true }, "girly"],
    [{ theme: "light", dark: true }, "light"],
    [{ theme: "dark" }, "dark"],
    [{ dark: true }, "dark"],
    [{ theme: "sepia", dark: true }, "dark"],
    [{ theme: "sepia" }, "light"],
    [{ dark: "true" }, "light"],
    [{}, "light"],
    [null, "light"],
  ];
  for (const [settings, expected] of cases) assert.equal(currentTheme(settings), expected, JSON.stringify(settings));
});

test("the theme button cycles light, dark, girly; dark-only settings move on to girly", () => {
  assert.equal(nextTheme("light"), "dark");
  assert.equal(nextTheme("dark"), "girly");
  assert.equal(nextTheme("girly"), "light");
  assert.equal(nextTheme(currentTheme({ dark: true })), "girly");
  assert.deepEqual(["light", "dark", "girly"].map(themeButtonLabel), ["Clair", "Sombre", "💖 Ultra Girly"]);
});

test("bodyClasses: one theme's classes and one text size at a time", () => {
  const on = (theme, size) => bodyClasses(theme, size).filter(([, active]) => active).map(([name]) => name);
  assert.deepEqual(on("light", "normal"), []);
  assert.deepEqual(on("dark", "large"), ["vone-dark", "theme-dark", "vone-text-lg"]);
  assert.deepEqual(on("girly", "xlarge"), ["vone-girly", "theme-girly", "vone-text-xl"]);
  // Switching back to light takes the dark classes off again.
  assert.ok(bodyClasses("light", "normal").some(([name, active]) => name === "vone-dark" && active === false));
});

test("every app has a girly drawing, made of this file's markup only", () => {
  assert.deepEqual(Object.keys(GIRLY_ICONS).sort(), [...APP_IDS].sort());
  for (const [id, markup] of Object.entries(GIRLY_ICONS)) {
    assert.match(markup, /^<svg class="vone-girly-icon" viewBox="0 0 24 24" aria-hidden="true">.*<\/svg>$/s, id);
    assert.doesNotMatch(markup, /<script|\son\w+=|href=|NaN|undefined/i, id);
  }
});
