import { test } from "node:test";
import assert from "node:assert/strict";
import { stringsFor } from "../i18n/merge.js";
import { menuEntriesFor, placeMenu } from "./context-menu-logic.js";

const fr = stringsFor("fr").ctx;
const labels = (entries) => entries.map((entry) => entry.label);

test("placeMenu keeps the menu inside the window and off the top and left edges", () => {
  // [case, pointer x, y, entries, window width, height, expected left, top]
  const cases = [
    ["room everywhere", 300, 200, 4, 1280, 800, 300, 200],
    ["near the right edge: moved left to width − 230", 1200, 200, 4, 1280, 800, 1050, 200],
    ["near the bottom: moved up to height − (36 × entries + 16)", 300, 780, 4, 1280, 800, 300, 640],
    ["a seven-entry video menu near the bottom", 300, 700, 7, 1280, 800, 300, 532],
    ["both at once", 1279, 799, 2, 1280, 800, 1050, 712],
    ["at the corner: no closer than 6 px", 2, 3, 4, 1280, 800, 6, 6],
    ["a window smaller than the menu: pinned at 6 px", 100, 100, 7, 200, 150, 6, 6],
  ];
  for (const [name, x, y, entryCount, viewportWidth, viewportHeight, left, top] of cases) {
    assert.deepEqual(placeMenu({ x, y, entryCount, viewportWidth, viewportHeight }), { left, top }, name);
  }
  // A menu drawn larger than its least room is placed by its drawn size: wider labels near the
  // right edge, larger text near the bottom; a smaller drawing still gets the least room.
  const drawn = [
    ["wider than 230 at the right edge", 1279, 200, 2, 1280, 800, 300, 88, 980, 200],
    ["taller than its entries at the bottom", 300, 799, 2, 1280, 800, 230, 120, 300, 680],
    ["smaller than the least room", 1279, 799, 2, 1280, 800, 100, 20, 1050, 712],
  ];
  for (const [name, x, y, entryCount, viewportWidth, viewportHeight, width, height, left, top] of drawn) {
    assert.deepEqual(placeMenu({ x, y, entryCount, viewportWidth, viewportHeight, width, height }), { left, top }, name);
  }
});

test("the photo studio's canvas keeps its own menu", () => {
  assert.equal(menuEntriesFor({ onPhotoCanvas: true, editable: true }, fr), null);
});

test("the mini player's commands win over the video it holds", () => {
  const entries = menuEntriesFor({ inMiniPlayer: true, isVideo: true }, fr);
  assert.deepEqual(labels(entries), [
    "🗗 Détacher dans une nouvelle fenêtre",
    "⏯ Lecture / Pause",
    "↗ Ouvrir en grand",
    "✕ Arrêter la lecture",
  ]);
});

test("a video's menu marks looping and uses the language's labels", () => {
  const en = stringsFor("en").ctx;
  const looping = menuEntriesFor({ isVideo: true, looping: true }, en);
  assert.deepEqual(labels(looping), [
    "🗗 Détacher dans une nouvelle fenêtre",
    "⏯ Play / Pause",
    "🔁 Loop video ✓",
    "🔇 Mute / Unmute",
    "📸 Save video frame",
    "🗗 Picture in picture",
    "⛶ Fullscreen",
  ]);
  assert.equal(menuEntriesFor({ isVideo: true, looping: false }, fr)[2].label, "🔁 Lire en boucle");
});

test("a rail button offers a new window or opening here", () => {
  assert.deepEqual(
    menuEntriesFor({ inRailButton: true }, fr).map((e) => [e.id, e.label]),
    [
      ["rail-new-window", "🗗 Ouvrir dans une nouvelle fenêtre"],
      ["rail-open", "↗ Ouvrir ici"],
    ],
  );
});

test("cut and paste only on editable targets", () => {
  assert.deepEqual(
    menuEntriesFor({ editable: true }, fr).map((e) => e.id),
    ["cut", "copy", "paste", "selectAll"],
  );
  assert.deepEqual(labels(menuEntriesFor({}, fr)), ["📋 Copier", "☑️ Tout sélectionner"]);
});
