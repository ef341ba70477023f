// The .velmarix-img project file (also the autosave's text): writing in a fixed key order with a
// 2-space indent, reading with validation, defaults and clamps.

const PROJECT_FORMAT = "velmarix-img";
const INVALID_PROJECT = "Fichier .velmarix-img invalide ou corrompu.";
const INVALID_SIZE = "Dimensions du projet photo invalides.";

const NEUTRAL_ADJUSTMENTS = Object.freeze({
  brightness: 100, contrast: 100, saturate: 100, sepia: 0, grayscale: 0, hue: 0, invert: 0, vignette: 0, blurPx: 0,
});

const DEFAULT_STYLES = Object.freeze({
  shadowEnabled: false, shadowBlur: 18, shadowColor: "#000000",
  strokeEnabled: false, strokeWidth: 4, strokeColor: "#ffffff",
  glowEnabled: false, glowBlur: 18, glowColor: "#38bdf8",
});

const BLEND_MODES = Object.freeze([
  ["source-over", "Normal"], ["multiply", "Produit (Multiply)"], ["screen", "Superposition (Screen)"],
  ["overlay", "Incrustation (Overlay)"], ["darken", "Obscurcir"], ["lighten", "Éclaircir"],
  ["color-dodge", "Densité couleur -"], ["color-burn", "Densité couleur +"], ["hard-light", "Lumière crue"],
  ["soft-light", "Lumière tamisée"], ["difference", "Différence"], ["exclusion", "Exclusion"], ["hue", "Teinte"],
  ["saturation", "Saturation"], ["color", "Couleur"], ["luminosity", "Luminosité"],
]);

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const finite = (v) => typeof v === "number" && Number.isFinite(v);

/** Styles laid over the defaults, each value kept only when it has the default's type. */
function stylesOver(styles) {
  const out = { ...DEFAULT_STYLES };
  if (!isObject(styles)) return out;
  for (const key of Object.keys(DEFAULT_STYLES)) {
    const value = styles[key];
    if (typeof value === typeof DEFAULT_STYLES[key] && (typeof value !== "number" || Number.isFinite(value))) out[key] = value;
  }
  return out;
}

/**
 * Only data URLs of images are decoded: a project file comes from outside, and any other URL would
 * make the page fetch whatever it names. Anything else reads as no picture (a transparent layer).
 */
function imageDataUrl(value) {
  return typeof value === "string" && value.startsWith("data:image/") ? value : "";
}

function readLayer(raw, index) {
  const layer = isObject(raw) ? raw : {};
  const opacity = finite(layer.opacity) ? Math.min(100, Math.max(0, layer.opacity)) : 100;
  const out = {
    id: typeof layer.id === "string" && layer.id ? layer.id : `l_${index}`,
    name: typeof layer.name === "string" ? layer.name : `Calque ${index + 1}`,
    x: finite(layer.x) ? layer.x : 0,
    y: finite(layer.y) ? layer.y : 0,
    visible: layer.visible !== false,
    opacity,
    blend: BLEND_MODES.some(([value]) => value === layer.blend) ? layer.blend : "source-over",
    locked: layer.locked === true,
    lockAlpha: layer.lockAlpha === true,
    dataUrl: imageDataUrl(layer.dataUrl),
    maskEnabled: layer.maskEnabled !== false,
    styles: stylesOver(layer.styles),
  };
  const mask = imageDataUrl(layer.maskDataUrl);
  if (mask) out.maskDataUrl = mask;
  return out;
}

/**
 * Reads a project text. Throws an Error carrying the French message for a text that is not a
 * project or has no usable size.
 * @param {string} text
 * @param {number} [now]  milliseconds since the epoch, for the defaults
 */
function parseProject(text, now = Date.now()) {
  let data;
  try {
    data = JSON.parse(String(text));
  } catch {
    throw new Error(INVALID_PROJECT);
  }
  if (!isObject(data) || data.format !== PROJECT_FORMAT || !Array.isArray(data.layers)) throw new Error(INVALID_PROJECT);
  if (!finite(data.width) || !finite(data.height) || data.width < 1 || data.height < 1) throw new Error(INVALID_SIZE);
  const layers = data.layers.map(readLayer);
  const adjustments = {};
  const given = isObject(data.globalAdjustments) ? data.globalAdjustments : {};
  for (const [key, neutral] of Object.entries(NEUTRAL_ADJUSTMENTS)) adjustments[key] = finite(given[key]) ? given[key] : neutral;
  return {
    format: PROJECT_FORMAT,
    version: finite(data.version) ? data.version : 1,
    id: typeof data.id === "string" ? data.id : `img_${now}`,
    name: typeof data.name === "string" ? data.name : "Sans titre",
    width: Math.round(data.width),
    height: Math.round(data.height),
    savedAt: typeof data.savedAt === "string" ? data.savedAt : new Date(now).toISOString(),
    activeLayerId: typeof data.activeLayerId === "string" ? data.activeLayerId : (layers[0]?.id ?? ""),
    globalAdjustments: adjustments,
    layers,
  };
}

/**
 * The project text of a document: keys in the file's order, 2-space indent. The writer's format,
 * version and save time always win over the document's.
 * @param {{name: string, width: number, height: number, activeLayerId: string, globalAdjustments: object,
 *   layers: object[]}} doc  layers already carry their PNG data URLs
 */
function serializeProject(doc, now = Date.now()) {
  const adjustments = {};
  for (const [key, neutral] of Object.entries(NEUTRAL_ADJUSTMENTS)) adjustments[key] = doc.globalAdjustments?.[key] ?? neutral;
  const project = {
    format: PROJECT_FORMAT,
    version: 1,
    id: `img_${now}`,
    name: doc.name,
    width: doc.width,
    height: doc.height,
    savedAt: "",
    activeLayerId: doc.activeLayerId,
    globalAdjustments: adjustments,
    layers: doc.layers.map((layer) => {
      const out = {
        id: layer.id, name: layer.name, x: layer.x, y: layer.y, visible: layer.visible, opacity: layer.opacity,
        blend: layer.blend, locked: layer.locked, lockAlpha: layer.lockAlpha, dataUrl: layer.dataUrl,
      };
      if (layer.maskDataUrl) out.maskDataUrl = layer.maskDataUrl;
      out.maskEnabled = layer.maskEnabled;
      out.styles = { ...DEFAULT_STYLES, ...layer.styles };
      return out;
    }),
  };
  return JSON.stringify({ ...project, format: PROJECT_FORMAT, version: 1, savedAt: new Date(now).toISOString() }, null, 2);
}

/** True when a stored text is worth offering as a session to recover. */
function looksLikeProject(text) {
  return typeof text === "string" && text.includes(`"${PROJECT_FORMAT}"`);
}

/**
 * The counter for new layer ids after loading: above the largest numeric suffix of the loaded
 * "l_{n}" ids, so a new layer never repeats a loaded id (a plain count could).
 * @param {{id: string}[]} layers
 */
function layerCounterAfterLoad(layers) {
  let highest = layers.length;
  for (const layer of layers) {
    const match = /^l_(\d+)$/.exec(String(layer.id));
    if (match) highest = Math.max(highest, Number(match[1]));
  }
  return highest;
}

export {
  BLEND_MODES, DEFAULT_STYLES, INVALID_PROJECT, INVALID_SIZE, layerCounterAfterLoad, looksLikeProject,
  NEUTRAL_ADJUSTMENTS, parseProject, PROJECT_FORMAT, serializeProject,
};
