// The photo library registers itself as the photo view's host for its first three modes, and
// offers its catalogue rules (recipes, presets, development, rendering, names, filters) to the
// page as one frozen object.
import { PHOTO_OPS } from "../ops/index.js";
import { registerLibraryHost } from "../library-host.js";
import * as catalog from "./catalog.js";
import { createLibraryHost } from "./host.js";
import { demoLibrary, renderPhoto } from "./render.js";
import "./library.css";

/** @type {any} */ (window).__PHOTO_CATALOG__ = Object.freeze({
  ...catalog,
  // The development with the photo view's own pixel operations, as the library uses it.
  developBuffer: (pixels, width, height, recipe) => catalog.develop(PHOTO_OPS, pixels, width, height, recipe),
  renderPhoto,
  demoLibrary,
});

registerLibraryHost(createLibraryHost);
