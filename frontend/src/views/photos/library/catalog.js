// The photo catalogue: records with ratings, flags, colour labels, keywords and albums, the
// development recipe and its presets, filters, sorting, statistics and export names. Pure
// functions over values; the page keeps the catalogue in one store document.

const CATALOG_KEY = "photo_lightroom_catalog_v1";
const SAVE_DELAY_MS = 600;

const COLOR_LABELS = Object.freeze([
  { id: "none", label: "Aucune", color: "transparent" },
  { id: "red", label: "Rouge", color: "#b86554" },
  { id: "yellow", label: "Ambre", color: "#b58547" },
  { id: "green", label: "Sauge", color: "#5e826b" },
  { id: "blue", label: "Ardoise", color: "#557496" },
  { id: "purple", label: "Prune", color: "#876b8c" },
]);
const ALBUM_COLORS = Object.freeze(["#876b8c", "#b86554", "#5e826b", "#557496", "#b58547"]);

/** Every numeric recipe key with its range and default. */
const RECIPE_RANGES = Object.freeze({
  exposure: [-2.5, 2.5], contrast: [-100, 100], highlights: [-100, 100], shadows: [-100, 100],
  whites: [-100, 100], blacks: [-100, 100], temp: [-100, 100], tint: [-100, 100], vibrance: [-100, 100],
  saturation: [-100, 100], clarity: [-100, 100], sharpen: [0, 100], vignette: [-100, 100], sepia: [0, 100],
});
const TONE_KEYS = Object.freeze(["contrast", "highlights", "shadows", "whites", "blacks", "temp", "tint",
  "vibrance", "saturation", "clarity", "vignette"]);

const SETTING_GROUPS = Object.freeze({
  tone: ["exposure", "contrast", "highlights", "shadows", "whites", "blacks"],
  colour: ["temp", "tint", "vibrance", "saturation"],
  detail: ["clarity", "sharpen"],
  effects: ["vignette", "sepia", "blackAndWhite", "presetId"],
  geometry: ["rotateDeg", "flipH", "flipV"],
});
const DEFAULT_GROUPS = Object.freeze({ tone: true, colour: true, detail: true, effects: true, geometry: false });

const BUILTIN_PRESETS = Object.freeze([
  { id: "original", name: "Original", category: "Base", values: {} },
  { id: "nude_editorial", name: "Nude Éditorial", category: "Atelier", values: { exposure: 0.15, contrast: 12, highlights: -18, shadows: 22, whites: 8, blacks: -6, temp: 14, tint: 4, vibrance: -12, saturation: -14, clarity: 6, vignette: -12 } },
  { id: "pierre_chaude", name: "Pierre Chaude", category: "Atelier", values: { exposure: 0.1, contrast: 16, highlights: -24, shadows: 18, temp: 22, vibrance: 10, saturation: -6, clarity: 14, sharpen: 18, vignette: -16 } },
  { id: "argentique_portra", name: "Argentique Doux", category: "Film", values: { exposure: 0.2, contrast: -8, highlights: -30, shadows: 28, blacks: 14, temp: 16, tint: 6, vibrance: 18, saturation: -10, sepia: 8, vignette: -14 } },
  { id: "cinema_ombre", name: "Cinéma Ombré", category: "Cinéma", values: { exposure: -0.1, contrast: 28, highlights: -25, shadows: 14, whites: -10, blacks: -18, temp: -12, tint: -4, vibrance: 16, saturation: -12, clarity: 22, vignette: -28 } },
  { id: "noir_blanc_leica", name: "N&B Argentique", category: "Monochrome", values: { blackAndWhite: true, contrast: 32, highlights: -18, shadows: 20, whites: 18, blacks: -16, clarity: 26, sharpen: 24, vignette: -22 } },
  { id: "portrait_lumineux", name: "Portrait Lumineux", category: "Portrait", values: { exposure: 0.28, contrast: 6, highlights: -22, shadows: 34, whites: 12, temp: 10, tint: 6, vibrance: 14, saturation: -4, clarity: -8, sharpen: 12 } },
  { id: "paysage_eclat", name: "Paysage Éclatant", category: "Paysage", values: { contrast: 20, highlights: -36, shadows: 28, whites: 14, blacks: -10, temp: 8, vibrance: 34, saturation: 10, clarity: 24, sharpen: 28 } },
].map((p) => Object.freeze({ ...p, values: Object.freeze(p.values) })));

const RAW_EXTS = Object.freeze(["cr2", "cr3", "nef", "arw", "dng", "raf", "orf", "rw2", "pef", "srw"]);

function neutralRecipe() {
  const recipe = {};
  for (const key of Object.keys(RECIPE_RANGES)) recipe[key] = 0;
  return { ...recipe, blackAndWhite: false, rotateDeg: 0, flipH: false, flipV: false, presetId: null };
}

/** A recipe with every value of the right type and within its range; anything else falls back to the default. */
function normalizeRecipe(raw) {
  const source = raw && typeof raw === "object" ? raw : {};
  const recipe = neutralRecipe();
  for (const [key, [lo, hi]] of Object.entries(RECIPE_RANGES)) {
    const v = source[key];
    if (typeof v === "number" && Number.isFinite(v)) recipe[key] = Math.min(hi, Math.max(lo, v));
  }
  recipe.blackAndWhite = source.blackAndWhite === true;
  recipe.rotateDeg = [0, 90, 180, 270].includes(source.rotateDeg) ? source.rotateDeg : 0;
  recipe.flipH = source.flipH === true;
  recipe.flipV = source.flipV === true;
  recipe.presetId = typeof source.presetId === "string" && source.presetId ? source.presetId : null;
  return recipe;
}

function changesTones(recipe) {
  const r = normalizeRecipe(recipe);
  return Math.abs(r.exposure) > 0.005 || TONE_KEYS.some((k) => r[k] !== 0) || r.sharpen > 0 || r.sepia > 0 || r.blackAndWhite;
}

function isEdited(recipe) {
  const r = normalizeRecipe(recipe);
  return changesTones(r) || r.rotateDeg !== 0 || r.flipH || r.flipV;
}

function findPreset(id, userPresets = []) {
  return BUILTIN_PRESETS.find((p) => p.id === id) ?? userPresets.find((p) => p.id === id) ?? null;
}

/** The preset's values over a neutral recipe, keeping the photo's rotation and mirrors. */
function applyPreset(recipe, preset) {
  const current = normalizeRecipe(recipe);
  const values = preset.values ?? preset.recipe ?? {};
  const out = normalizeRecipe({ ...neutralRecipe(), ...values });
  out.rotateDeg = current.rotateDeg;
  out.flipH = current.flipH;
  out.flipV = current.flipV;
  out.presetId = preset.id === "original" ? null : preset.id;
  return out;
}

/** The target recipe in which each chosen group takes the source's values. */
function copySettings(source, target, groups = DEFAULT_GROUPS) {
  const from = normalizeRecipe(source);
  const out = normalizeRecipe(target);
  for (const [group, keys] of Object.entries(SETTING_GROUPS)) if (groups[group]) for (const k of keys) out[k] = from[k];
  return out;
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/** Automatic tone from the RGBA pixels of a small preview. */
function autoTone(pixels, recipe) {
  const out = normalizeRecipe(recipe);
  const count = Math.floor(pixels.length / 4);
  const stride = Math.max(1, Math.floor(count / 20000));
  const hist = new Array(256).fill(0);
  let n = 0;
  let sr = 0;
  let sg = 0;
  let sb = 0;
  for (let p = 0; p < count; p += stride) {
    const i = p * 4;
    if (pixels[i + 3] === 0) continue;
    hist[Math.round(0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2])] += 1;
    sr += pixels[i];
    sg += pixels[i + 1];
    sb += pixels[i + 2];
    n += 1;
  }
  if (n === 0) return out;
  const point = (share) => {
    let run = 0;
    for (let level = 0; level < 256; level += 1) {
      run += hist[level];
      if (run >= share * n) return level;
    }
    return 255;
  };
  const [p2, p50, p98] = [point(0.02), point(0.5), point(0.98)];
  const [mr, mg, mb] = [sr / n, sg / n, sb / n];
  out.exposure = Math.round(20 * clamp((1.1 * (124 - p50)) / 140, -1.2, 1.2)) / 20;
  out.blacks = p2 > 18 ? -Math.min(35, Math.round(0.7 * (p2 - 12))) : 0;
  out.whites = p98 < 238 ? Math.min(38, Math.round(0.75 * (245 - p98))) : 0;
  out.highlights = p98 > 246 ? -24 : -10;
  out.shadows = p2 < 24 && p50 < 115 ? 24 : 12;
  out.contrast = p98 - p2 < 170 ? 18 : 10;
  out.vibrance = 16;
  out.clarity = 8;
  if (Math.abs(mr - mb) > 18) out.temp = clamp(Math.round(0.25 * (mb - mr)), -24, 24);
  if (mg - (mr + mb) / 2 > 16) out.tint = 8;
  return normalizeRecipe(out);
}

/**
 * Develops RGBA pixels with a recipe. `ops` are the photo view's pixel operations (temperature and
 * clarity, shadows and highlights, unsharp mask). The per-pixel stage keeps its values unclamped from
 * one operation to the next and clamps once at the end.
 */
function develop(ops, pixels, width, height, recipe) {
  const r = normalizeRecipe(recipe);
  let buf = new Uint8ClampedArray(pixels);
  if (!changesTones(r)) return buf;
  if (r.temp !== 0 || r.clarity !== 0) buf = ops.tempVibranceClarity(buf, width, height, 0.65 * r.temp, 0, 0.75 * r.clarity);
  if (r.shadows !== 0 || r.highlights !== 0) buf = ops.shadowsHighlights(buf, 0.8 * r.shadows, -0.8 * r.highlights);
  developPixels(buf, r);
  if (r.sharpen > 0 && width >= 4 && height >= 4) buf = ops.unsharpMask(buf, width, height, (1.4 * r.sharpen) / 100, 1.4);
  if (r.vignette !== 0 && width > 1 && height > 1) vignette(buf, width, height, r.vignette);
  return buf;
}

function developPixels(buf, r) {
  const k = 2 ** r.exposure;
  const c = r.contrast >= 0 ? 1 + (0.9 * r.contrast) / 100 : 1 + (0.55 * r.contrast) / 100;
  const b = -0.28 * r.blacks;
  const w = 255 - 0.35 * r.whites;
  const d = Math.max(24, w - b);
  const t = 0.45 * r.tint;
  const levels = r.blacks !== 0 || r.whites !== 0;
  const colour = r.vibrance !== 0 || r.saturation !== 0;
  const p = r.sepia / 100;
  for (let i = 0; i < buf.length; i += 4) {
    if (buf[i + 3] === 0) continue;
    let R = k * buf[i];
    let G = k * buf[i + 1] - t;
    let B = k * buf[i + 2] + 0.4 * t;
    if (levels) [R, G, B] = [((R - b) / d) * 255, ((G - b) / d) * 255, ((B - b) / d) * 255];
    if (r.contrast !== 0) [R, G, B] = [(R - 128) * c + 128, (G - 128) * c + 128, (B - 128) * c + 128];
    if (colour) {
      const Y = 0.299 * R + 0.587 * G + 0.114 * B;
      const s = (Math.max(R, G, B) - Math.min(R, G, B)) / 255;
      const f = (1 + (r.vibrance / 100) * (1 - s) * 0.9) * (1 + r.saturation / 100);
      [R, G, B] = [Y + (R - Y) * f, Y + (G - Y) * f, Y + (B - Y) * f];
    }
    if (r.blackAndWhite) R = G = B = 0.26 * R + 0.62 * G + 0.12 * B;
    if (p > 0) {
      const sR = 0.393 * R + 0.769 * G + 0.189 * B;
      const sG = 0.349 * R + 0.686 * G + 0.168 * B;
      const sB = 0.272 * R + 0.534 * G + 0.131 * B;
      [R, G, B] = [R + (sR - R) * p, G + (sG - G) * p, B + (sB - B) * p];
    }
    buf[i] = Math.round(clamp(R, 0, 255));
    buf[i + 1] = Math.round(clamp(G, 0, 255));
    buf[i + 2] = Math.round(clamp(B, 0, 255));
  }
}

function vignette(buf, width, height, amount) {
  const cx = width / 2;
  const cy = height / 2;
  const u = (0.85 * amount) / 100;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const dx = x - cx;
      const dy = y - cy;
      const r2 = (dx * dx + dy * dy) / (cx * cx + cy * cy);
      if (r2 <= 0.14) continue;
      const n = clamp((r2 - 0.14) / 0.86, 0, 1);
      const e = n * n * Math.abs(u);
      const i = (y * width + x) * 4;
      for (let ch = 0; ch < 3; ch += 1) {
        const v = buf[i + ch];
        buf[i + ch] = u < 0 ? Math.round(v * Math.max(0.08, 1 - e)) : Math.min(255, Math.round(v + (255 - v) * e));
      }
    }
  }
}

/** The rendered size: exact size before percentage before longest edge; sides exchanged for quarter turns. */
function renderSize(srcWidth, srcHeight, recipe, options = {}) {
  const r = normalizeRecipe(recipe);
  let [w, h] = r.rotateDeg === 90 || r.rotateDeg === 270 ? [srcHeight, srcWidth] : [srcWidth, srcHeight];
  const { exactWidth, exactHeight, scalePct, maxEdge } = options;
  if (exactWidth > 0 && exactHeight > 0) return { width: Math.round(exactWidth), height: Math.round(exactHeight) };
  if (scalePct > 0 && scalePct !== 100) return { width: Math.max(16, Math.round((w * scalePct) / 100)), height: Math.max(16, Math.round((h * scalePct) / 100)) };
  const longer = Math.max(w, h);
  if (maxEdge > 0 && maxEdge < longer) [w, h] = [Math.max(16, Math.round((w * maxEdge) / longer)), Math.max(16, Math.round((h * maxEdge) / longer))];
  return { width: w, height: h };
}

/** Where and how the watermark text is drawn on a canvas of the given size. */
function watermarkLayout(width, height, position, opacity) {
  const shorter = Math.min(width, height);
  const size = Math.max(13, Math.round(0.035 * shorter));
  const margin = Math.max(12, Math.round(0.032 * shorter));
  const alpha = typeof opacity === "number" && Number.isFinite(opacity) ? clamp(opacity, 0.1, 1) : 0.68;
  if (position === "center") return { size, alpha, x: width / 2, y: height / 2, align: "center", baseline: "middle" };
  if (position === "bl") return { size, alpha, x: margin, y: height - margin, align: "left", baseline: "bottom" };
  return { size, alpha, x: width - margin, y: height - margin, align: "right", baseline: "bottom" };
}

function localDate(now) {
  const pad = (n) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** The export file name from the template, the source name, the index from 1, the extension and the preset's name. */
function exportName(template, sourceName, index, ext, presetName, now = new Date()) {
  const name = String(sourceName ?? "");
  const dot = name.lastIndexOf(".");
  const stem = (dot > 0 ? name.slice(0, dot) : name) || "photo";
  const extension = String(ext ?? "").replace(/^\./, "").toLowerCase() || "jpg";
  let tpl = template == null ? "{name}_retouche" : String(template);
  if (!tpl.trim()) tpl = "{name}";
  const index3 = String(index).padStart(3, "0");
  const preset = String(presetName || "custom").replace(/\s+/g, "-").toLowerCase();
  let out = tpl.replace(/\{(name|index3|index|date|preset)\}/gi, (_, key) => ({
    name: stem, index3, index: String(index), date: localDate(now), preset,
  })[key.toLowerCase()]);
  out = out.replace(/[\\/:*?"<>|]/g, "_").replace(/\.+$/, "");
  if (!out) out = `${stem}_${index3}`;
  return `${out}.${extension}`;
}

/** The first free "{stem}_{n}.{ext}" (n from 1 to 999) when the name is taken; null when none is free. */
function freeName(name, taken) {
  const has = (n) => taken.has(n.toLowerCase());
  if (!has(name)) return name;
  const dot = name.lastIndexOf(".");
  const [stem, ext] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
  for (let n = 1; n <= 999; n += 1) {
    const candidate = `${stem}_${n}${ext}`;
    if (!has(candidate)) return candidate;
  }
  return null;
}

const DEFAULT_FILTER = Object.freeze({ search: "", minRating: 0, flag: "all", color: "all", format: "all", collectionId: "all", sortBy: "name", sortDir: "asc" });

function formatMatches(ext, format) {
  const e = String(ext ?? "").toLowerCase();
  if (format === "all") return true;
  if (format === "jpg") return e === "jpg" || e === "jpeg";
  if (format === "tiff") return e === "tif" || e === "tiff";
  if (format === "raw") return RAW_EXTS.includes(e);
  return e === format;
}

function inCollection(record, id) {
  switch (id) {
    case "all": return true;
    case "picks": return record.flag === "pick";
    case "rejected": return record.flag === "reject";
    case "edited": return isEdited(record.recipe);
    case "starred": return record.rating >= 1;
    default: return (record.collections ?? []).includes(id);
  }
}

const collator = new Intl.Collator("fr");
const byName = (a, b) => collator.compare(String(a.name ?? "").toLowerCase(), String(b.name ?? "").toLowerCase());
const SORT_KEYS = {
  date: (r) => r.modifiedTs || 0, size: (r) => r.size || 0, rating: (r) => r.rating || 0,
  resolution: (r) => (r.width || 0) * (r.height || 0),
};

/** The records passing the filter, sorted; ties always by name A to Z. */
function filterAndSort(records, filter = DEFAULT_FILTER) {
  const f = { ...DEFAULT_FILTER, ...filter };
  const search = String(f.search).trim().toLowerCase();
  const list = records.filter((r) => {
    const text = `${r.name ?? ""} ${r.camera ?? ""} ${(r.tags ?? []).join(" ")} ${r.ext ?? ""}`.toLowerCase();
    return (!search || text.includes(search)) && (f.minRating <= 0 || (r.rating || 0) >= f.minRating)
      && (f.flag === "all" || r.flag === f.flag) && (f.color === "all" || r.color === f.color)
      && formatMatches(r.ext, f.format) && inCollection(r, f.collectionId);
  });
  const key = SORT_KEYS[f.sortBy];
  const sign = f.sortDir === "desc" ? -1 : 1;
  return list.sort((a, b) => {
    const main = key ? key(a) - key(b) : byName(a, b);
    return main !== 0 ? sign * main : byName(a, b);
  });
}

function statistics(records) {
  const stats = { total: 0, picks: 0, rejected: 0, edited: 0, starred: 0, totalBytes: 0 };
  for (const r of records) {
    stats.total += 1;
    if (r.flag === "pick") stats.picks += 1;
    if (r.flag === "reject") stats.rejected += 1;
    if (isEdited(r.recipe)) stats.edited += 1;
    if (r.rating > 0) stats.starred += 1;
    stats.totalBytes += Number(r.size) || 0;
  }
  return stats;
}

function sizeText(bytes) {
  const n = Number(bytes) || 0;
  if (n <= 0) return "0 o";
  if (n < 1024) return `${n} o`;
  if (n < 1024 ** 2) return `${(n / 1024).toFixed(1)} Ko`;
  if (n < 1024 ** 3) return `${(n / 1024 ** 2).toFixed(2)} Mo`;
  return `${(n / 1024 ** 3).toFixed(2)} Go`;
}

function parentOf(path) {
  const p = String(path ?? "");
  const cut = Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\"));
  if (cut < 0) return "";
  const parent = p.slice(0, cut);
  if (parent === "") return "/";
  return /^[A-Za-z]:$/.test(parent) ? `${parent}\\` : parent;
}

function joinPath(folder, name) {
  const dir = String(folder ?? "");
  const sep = dir.includes("/") && !dir.includes("\\") ? "/" : "\\";
  return dir.endsWith("/") || dir.endsWith("\\") ? `${dir}${name}` : `${dir}${sep}${name}`;
}

// Catalogue document ---------------------------------------------------------------------------

function defaultCollections(now = new Date()) {
  const at = now.toISOString();
  return [{ id: "col_client", name: "Sélection Client", color: "#876b8c", createdAt: at },
    { id: "col_social", name: "Réseaux & Web", color: "#557496", createdAt: at }];
}

function emptyCatalog() {
  return { version: 1, records: {}, collections: defaultCollections(), presets: [], lastFolder: "" };
}

/** The stored document as a catalogue; anything without records gives the empty catalogue. */
function catalogFromStored(value) {
  if (!value || typeof value !== "object" || !value.records || typeof value.records !== "object") return emptyCatalog();
  const records = {};
  for (const [path, rec] of Object.entries(value.records)) if (rec && typeof rec === "object") records[path] = { ...rec, path, recipe: normalizeRecipe(rec.recipe) };
  return {
    version: 1, records,
    collections: Array.isArray(value.collections) && value.collections.length ? value.collections : defaultCollections(),
    presets: Array.isArray(value.presets) ? value.presets : [],
    lastFolder: typeof value.lastFolder === "string" ? value.lastFolder : "",
  };
}

const EXIF_LABELS = ["camera", "dateTaken", "iso", "fNumber", "shutter", "focalLength"];

/** Puts a listing entry into the catalogue: a new record, or the existing one updated in place. */
function upsertEntry(catalog, entry, now = new Date()) {
  const existing = catalog.records[entry.path];
  const exif = entry.exif ?? {};
  if (!existing) {
    const rec = {
      path: entry.path, name: entry.name, ext: String(entry.ext ?? "").toLowerCase(), size: entry.size || 0,
      width: entry.width || 0, height: entry.height || 0, modifiedTs: entry.modifiedTs || 0,
      rating: 0, flag: "none", color: "none", tags: [], collections: [], recipe: neutralRecipe(), updatedAt: now.toISOString(),
    };
    for (const k of EXIF_LABELS) if (exif[k]) rec[k] = String(exif[k]);
    catalog.records[entry.path] = rec;
    return rec;
  }
  existing.name = entry.name;
  existing.ext = String(entry.ext ?? "").toLowerCase();
  existing.size = entry.size || 0;
  existing.modifiedTs = entry.modifiedTs || 0;
  if (entry.width > 0) existing.width = entry.width;
  if (entry.height > 0) existing.height = entry.height;
  for (const k of EXIF_LABELS) if (exif[k]) existing[k] = String(exif[k]);
  existing.recipe = normalizeRecipe(existing.recipe);
  return existing;
}

function newAlbum(catalog, name, now = new Date()) {
  const album = { id: `col_${now.getTime()}`, name, color: ALBUM_COLORS[catalog.collections.length % ALBUM_COLORS.length], createdAt: now.toISOString() };
  catalog.collections.push(album);
  return album;
}

function deleteAlbum(catalog, id) {
  catalog.collections = catalog.collections.filter((c) => c.id !== id);
  for (const rec of Object.values(catalog.records)) rec.collections = (rec.collections ?? []).filter((c) => c !== id);
}

// Batch ----------------------------------------------------------------------------------------

const NATIVE_FORMATS = ["jpg", "png", "bmp", "tiff", "ico", "tga"];
const NATIVE_SOURCES = ["jpg", "jpeg", "png", "bmp", "tif", "tiff", "ico", "tga"];

/**
 * True when the back end's parallel converter can run the batch: it writes no watermark and no
 * recipe, and reads only files on disk (never the page's demo or imported pictures).
 */
function usesNativeBatch(records, settings, desktop) {
  return Boolean(desktop && settings.destination && !String(settings.watermarkText ?? "").trim()
    && NATIVE_FORMATS.includes(settings.format)
    && records.every((r) => NATIVE_SOURCES.includes(String(r.ext).toLowerCase()) && !/^(demo|mem):\/\//.test(String(r.path))
      && (!settings.applyRecipes || !isEdited(r.recipe))));
}

/** The size options of the batch settings. */
function batchSizeOptions(settings) {
  return {
    maxEdge: settings.resize === "maxEdge" ? settings.maxEdge : null,
    scalePct: settings.resize === "scale" ? settings.scalePct : null,
    exactWidth: settings.resize === "exact" ? settings.exactWidth : null,
    exactHeight: settings.resize === "exact" ? settings.exactHeight : null,
  };
}

function presetNameOf(record, userPresets = []) {
  const id = record.recipe?.presetId;
  return id ? findPreset(id, userPresets)?.name ?? "" : "";
}

/** One converter job per record, named by the template with the record's position from 1. */
function buildBatchJobs(records, settings, userPresets = []) {
  return records.map((r, i) => ({
    srcPath: r.path,
    destPath: joinPath(settings.destination, exportName(settings.template, r.name, i + 1, settings.format, presetNameOf(r, userPresets))),
    format: settings.format, quality: settings.quality, ...batchSizeOptions(settings), overwrite: Boolean(settings.overwrite),
  }));
}

export {
  ALBUM_COLORS, BUILTIN_PRESETS, CATALOG_KEY, COLOR_LABELS, DEFAULT_FILTER, DEFAULT_GROUPS, RAW_EXTS, RECIPE_RANGES,
  SAVE_DELAY_MS, SETTING_GROUPS, applyPreset, autoTone, batchSizeOptions, buildBatchJobs, catalogFromStored, changesTones,
  copySettings, deleteAlbum, develop, emptyCatalog, exportName, filterAndSort, findPreset, freeName, isEdited, joinPath,
  neutralRecipe, newAlbum, normalizeRecipe, parentOf, presetNameOf, renderSize, sizeText, statistics, upsertEntry,
  usesNativeBatch, watermarkLayout,
};
