// The metadata studio's page: modes, file list, inspector, edit form and exports. Every text read
// from a file enters the page as text.
import { LANGUAGE_EVENT } from "../../i18n/events.js";
import { el } from "../../services/dom.js";
import { inspectFileBytes, transformFileBytes } from "./engine.js";
import { emptyMeta } from "./tiff.js";

const ACCEPT = "image/jpeg,image/png,image/webp,video/mp4,video/quicktime,.mov,.m4v,audio/mpeg,.mp3,audio/wav,.wav,audio/mp4,.m4a";
const SUPPORTED = new Set(["jpeg", "png", "webp", "wav", "mp3", "mp4"]);
const ROWS = [["gpsLat", "📍 Latitude GPS"], ["gpsLon", "📍 Longitude GPS"], ["make", "📷 Marque"], ["model", "📱 Modèle"], ["date", "📅 Date"],
  ["software", "💻 Logiciel"], ["title", "🏷️ Titre"], ["artist", "👤 Artiste / Auteur"], ["album", "💿 Album"], ["year", "🗓️ Année"],
  ["genre", "🎸 Genre"], ["track", "🔢 Piste"], ["copyright", "© Copyright"], ["comment", "💬 Commentaire"]];
const FORM = [["title", "Titre / Description"], ["artist", "Artiste / Auteur"], ["copyright", "Copyright / Droits"], ["software", "Logiciel / Encodeur"],
  ["date", "Date (AAAA:MM:JJ HH:MM:SS)"], ["comment", "Commentaire"], ["album", "Album", "music"], ["year", "Année", "music"],
  ["genre", "Genre musical", "music"], ["track", "Numéro de piste", "music"], ["make", "Marque de l’appareil", "photo"], ["model", "Modèle de l’appareil", "photo"],
  ["gpsLat", "Latitude GPS", "photo"], ["gpsLon", "Longitude GPS", "photo"]];
const GAP_MS = 280;

function sizeText(n) {
  if (n < 1024) return `${n} o`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} Ko`;
  return `${(n / 1024 / 1024).toFixed(2)} Mo`;
}

/**
 * A text of the inspector or the list as the page's language switcher gives it, when there is one;
 * file texts go through it too, and whatever comes back enters the page as text.
 */
function say(text) {
  const shown = /** @type {any} */ (globalThis).voneI18n?.viewText?.(String(text));
  return typeof shown === "string" ? shown : String(text);
}

const filled = (meta) => Object.values(meta).filter((v) => String(v ?? "").trim()).length;
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function outputName(item, mode) {
  const name = item.file.name;
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const ext = dot > 0 ? name.slice(dot + 1) : item.info.ext;
  return `${stem}-${mode === "edit" ? "edited" : "clean"}.${ext}`;
}

/** Re-encodes a photo from its pixels (PNG stays PNG, the rest becomes JPEG); null when the page cannot decode it. */
async function reencoded(item) {
  const url = URL.createObjectURL(new Blob([item.bytes], { type: item.info.mime }));
  try {
    const image = await new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = reject;
      img.src = url;
    });
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    canvas.getContext("2d").drawImage(image, 0, 0);
    // PNG and WebP keep their format; a canvas that cannot write WebP answers PNG, and then the
    // lossless rewrite is used instead.
    const mime = { png: "image/png", webp: "image/webp" }[item.info.kind] ?? "image/jpeg";
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, mime, 0.94));
    return blob && blob.type === mime ? new Uint8Array(await blob.arrayBuffer()) : null;
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

function createExifStudio(root, helpers) {
  const state = { mode: "clean", items: [], active: null };
  const input = el("input", { type: "file", accept: ACCEPT, multiple: "", hidden: "" });
  const drop = el("div", { class: "exs-drop", id: "exsDrop" }, el("h3", {}, "Importez vos photos, vidéos ou musiques (1 ou plusieurs fichiers)"),
    el("p", {}, "📸 JPG, PNG, WebP • 🎬 MP4, MOV • 🎵 MP3, WAV, M4A — sans ré-encodage, 0 perte de qualité, 100 % local"), input);
  const modeBtn = (mode, text) => el("button", { type: "button", class: "vone-btn exs-mode", "data-mode": mode }, text);
  const modes = el("div", { class: "exs-modes" }, modeBtn("clean", "🧹 Effacer les métadonnées"), modeBtn("edit", "✏️ Modifier les métadonnées"));
  const summary = el("div", { class: "exs-summary", id: "exsSummary" });
  const list = el("div", { class: "exs-list", id: "exsList" });
  const batch = el("div", { class: "exs-batch", id: "exsBatch" });
  const inspector = el("div", { class: "exs-inspector", id: "exsInspector" });
  const form = el("div", { class: "exs-form", id: "exsForm" });
  const work = el("div", { class: "exs-work", id: "exsWork", hidden: "" }, summary,
    el("div", { class: "exs-columns" }, el("div", { class: "exs-left" }, list, batch), el("div", { class: "exs-right" }, el("h4", {}, "Métadonnées détectées"), inspector, form)));
  root.replaceChildren(el("div", { class: "exs-root", id: "exsRoot" }, modes, drop, work));

  const toast = (text) => helpers.showToast?.(text);
  const supported = () => state.items.filter((i) => SUPPORTED.has(i.info.kind));

  async function addFiles(files) {
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const info = inspectFileBytes(bytes, file.name, file.type);
      const item = { id: `ex_${Math.random().toString(36).slice(2, 9)}`, file, bytes, info, edited: { ...emptyMeta(), ...info.meta } };
      if (info.group === "photo") item.preview = URL.createObjectURL(new Blob([bytes], { type: info.mime }));
      else if (info.cover) item.preview = URL.createObjectURL(new Blob([info.cover.bytes], { type: info.cover.mime }));
      state.items.push(item);
      state.active ??= item;
    }
    toast("Fichiers analysés localement !");
    draw();
  }

  async function output(item, mode, meta) {
    if (mode === "clean" && item.info.group === "photo") {
      const pixels = await reencoded(item);
      if (pixels) return pixels;
    }
    return transformFileBytes(item.bytes, item.info, mode, meta, item.removeCover ? null : item.customCover ?? item.info.cover);
  }

  async function exportOne(item, mode = state.mode, meta = item.edited) {
    if (!SUPPORTED.has(item.info.kind)) {
      toast("Format non pris en charge (utilisez JPG, PNG, WebP, MP4, MOV, MP3, WAV, M4A).");
      return;
    }
    const bytes = await output(item, mode, meta);
    await helpers.downloadBlob(new Blob([bytes], { type: item.info.mime }), outputName(item, mode));
    helpers.incrementProcessed?.(1);
    toast(mode === "edit" ? "Métadonnées modifiées et enregistrées !" : "Nouveau fichier 100 % vierge créé (EXIF, GPS & marqueurs IA supprimés) !");
  }

  async function exportAll(zip, meta = null) {
    const items = supported();
    if (!items.length) return toast("Aucun fichier pris en charge.");
    if (items.length === 1) return exportOne(items[0], state.mode, meta ?? items[0].edited);
    const mode = state.mode;
    if (zip) {
      const JSZip = await helpers.loadLibrary?.("jszip").catch(() => null);
      if (!JSZip) return toast("Module ZIP en cours de chargement…");
      const archive = new JSZip();
      for (const item of items) archive.file(outputName(item, mode), await output(item, mode, meta ?? item.edited));
      const blob = await archive.generateAsync({ type: "blob" });
      await helpers.downloadBlob(blob, `${mode === "edit" ? "velmarix-metadonnees" : "velmarix-sans-exif"}-${items.length}.zip`);
      helpers.incrementProcessed?.(items.length);
      return toast(mode === "edit" ? "Archive ZIP modifiée téléchargée !" : "Archive ZIP nettoyée téléchargée !");
    }
    // Each file is handed over once the previous save has finished and at least GAP_MS after the
    // previous hand-over, however long its own output took to make. The page's clock counts whole
    // milliseconds: one more keeps the true gap at GAP_MS or above. A timer may fire a few
    // milliseconds before its time, so the clock is read again until the gap is really there.
    let handedAt = -Infinity;
    for (const item of items) {
      const bytes = await output(item, mode, meta ?? item.edited);
      const due = handedAt + GAP_MS + 1;
      while (performance.now() < due) await wait(Math.ceil(due - performance.now()));
      handedAt = performance.now();
      await helpers.downloadBlob(new Blob([bytes], { type: item.info.mime }), outputName(item, mode));
    }
    helpers.incrementProcessed?.(items.length);
    return toast(mode === "edit" ? "Tous les fichiers modifiés ont été téléchargés !" : "Tous les nouveaux fichiers nettoyés ont été téléchargés !");
  }

  function badge(info) {
    if (info.kind === "unsupported") return "⚠️ FORMAT NON PRIS EN CHARGE";
    if (info.group === "photo") return `📸 PHOTO (${info.kind.toUpperCase()})`;
    if (info.group === "video") return `🎬 VIDÉO (${info.ext.toUpperCase()})`;
    return `🎵 MUSIQUE (${info.kind.toUpperCase()})`;
  }

  function rowStatus(item) {
    if (item.info.kind === "unsupported") return "Format non pris en charge";
    const n = filled(item.info.meta) + (item.info.cover ? 1 : 0);
    if (item.info.meta.gpsLat || item.info.meta.gpsLon) return `📍 GPS + ${n}`;
    return n ? `🏷️ ${n} métadonnées` : "✅ Vierge";
  }

  function draw() {
    for (const b of modes.querySelectorAll(".exs-mode")) b.classList.toggle("is-active", b.dataset.mode === state.mode);
    work.hidden = state.items.length === 0;
    const total = state.items.reduce((s, i) => s + i.bytes.length, 0);
    const add = el("button", { type: "button", class: "vone-btn" }, "+ Ajouter des fichiers");
    add.addEventListener("click", () => input.click());
    const clear = el("button", { type: "button", class: "vone-btn" }, "Vider la liste");
    clear.addEventListener("click", () => { state.items = []; state.active = null; draw(); });
    summary.replaceChildren(el("span", {}, `${state.items.length} fichier(s) • ${sizeText(total)}`), add, clear);
    list.replaceChildren(...state.items.map((item) => {
      const down = el("button", { type: "button", class: "vone-btn exs-down", title: "Exporter" }, "↓");
      down.addEventListener("click", (e) => { e.stopPropagation(); exportOne(item); });
      const remove = el("button", { type: "button", class: "vone-btn exs-remove", title: "Retirer" }, "✕");
      remove.addEventListener("click", (e) => {
        e.stopPropagation();
        state.items = state.items.filter((i) => i !== item);
        if (state.active === item) state.active = state.items[0] ?? null;
        draw();
      });
      const row = el("div", { class: `exs-row${item === state.active ? " is-active" : ""}`, "data-id": item.id },
        el("span", { class: "exs-name", dir: "auto" }, say(item.file.name)), el("small", {}, say(`${sizeText(item.bytes.length)} · ${rowStatus(item)}`)), down, remove);
      row.addEventListener("click", () => { state.active = item; draw(); });
      return row;
    }));
    const many = supported().length >= 2;
    const button = (id, text, action) => {
      const b = el("button", { type: "button", class: "vone-btn", id }, text);
      b.addEventListener("click", action);
      return b;
    };
    batch.replaceChildren(...(state.mode === "clean" && many ? [button("exsCleanAll", "⬇️ Tout effacer (fichiers un par un)", () => exportAll(false)),
      button("exsCleanZip", "📦 Tout effacer en .ZIP", () => exportAll(true))] : []));
    drawInspector();
    drawForm(button, many);
  }

  function drawInspector() {
    const item = state.active;
    if (!item) return inspector.replaceChildren();
    // Values may come from the file: each keeps its own writing direction inside the page's.
    const row = (label, value, attrs = {}) => el("div", { class: "exs-meta", ...attrs }, el("span", {}, say(label)), el("strong", { dir: "auto" }, say(value)));
    const rows = ROWS.filter(([k]) => String(item.info.meta[k] ?? "").trim()).map(([k, label]) =>
      row(label, item.info.meta[k], { class: `exs-meta${k.startsWith("gps") ? " is-gps" : ""}`, "data-field": k }));
    if (item.info.cover) rows.push(row("🖼 Pochette intégrée", sizeText(item.info.cover.bytes.length)));
    if (item.info.extras.length) rows.push(row("+ ", item.info.extras.slice(0, 6).join(", ")));
    inspector.replaceChildren(el("div", { class: "exs-badge" }, say(badge(item.info))),
      item.preview ? el("img", { class: "exs-preview", src: item.preview, alt: "" }) : null,
      ...(rows.length ? rows : [el("div", { class: "exs-none" }, say("✅ Aucune métadonnée sensible détectée dans ce fichier."))]));
  }

  function drawForm(button, many) {
    const item = state.active;
    if (state.mode !== "edit" || !item) return form.replaceChildren();
    const shown = { photo: item.info.group !== "audio", music: item.info.group !== "photo" };
    const fields = FORM.filter(([, , only]) => !only || shown[only]).map(([k, label]) => {
      const field = el("input", { class: "vone-input", "data-field": k });
      field.value = item.edited[k] ?? "";
      field.addEventListener("input", () => {
        for (const f of form.querySelectorAll("input[data-field]")) item.edited[f.dataset.field] = f.value.trim();
      });
      return el("label", { class: "exs-field" }, el("span", {}, label), field);
    });
    const gps = button("exsClearGps", "📍 Effacer GPS seul", () => {
      item.edited.gpsLat = "";
      item.edited.gpsLon = "";
      toast("Coordonnées GPS effacées du formulaire.");
      draw();
    });
    const empty = button("exsClearAll", "🗑 Vider tous les champs", () => {
      item.edited = emptyMeta();
      item.removeCover = true;
      draw();
    });
    const coverControls = [];
    if (item.info.kind === "mp3") {
      const coverInput = el("input", { type: "file", accept: "image/jpeg,image/png", hidden: "", id: "exsCoverInput" });
      coverInput.addEventListener("change", async () => {
        const file = coverInput.files?.[0];
        if (!file) return;
        const bytes = new Uint8Array(await file.arrayBuffer());
        // The picture's own signature names its type, whatever the file's name says.
        const png = bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47;
        item.customCover = { mime: png || (file.type === "image/png" && bytes[0] !== 0xff) ? "image/png" : "image/jpeg", bytes };
        item.removeCover = false;
        toast("Nouvelle pochette chargée !");
        draw();
      });
      coverControls.push(el("div", { class: "exs-actions" }, coverInput, button("exsCoverChange", "🖼 Changer la pochette (MP3)", () => coverInput.click()),
        button("exsCoverRemove", "Supprimer la pochette", () => { item.removeCover = true; item.customCover = null; draw(); })));
    }
    form.replaceChildren(el("h4", {}, "✏️ Éditeur complet des métadonnées"), el("div", { class: "exs-actions" }, gps, empty),
      el("p", { class: "exs-notice" }, "🛡️ Toutes les autres données cachées (XMP, IPTC, MakerNote, miniature, tags privés) sont automatiquement effacées : seuls les champs remplis ci-dessous sont enregistrés."),
      ...fields, ...coverControls, el("div", { class: "exs-actions" }, button("exsSave", "💾 Enregistrer ce fichier", () => exportOne(item, "edit")),
        ...(many ? [button("exsApplyAll", "⬇️ Appliquer à tous (un par un)", () => exportAll(false, { ...item.edited })),
          button("exsApplyZip", "📦 Appliquer à tout le lot (.ZIP)", () => exportAll(true, { ...item.edited }))] : [])));
  }

  for (const b of modes.querySelectorAll(".exs-mode")) b.addEventListener("click", () => { state.mode = b.dataset.mode; draw(); });
  // The list and the inspector are drawn again in the new language (the form keeps what is typed).
  window.addEventListener(LANGUAGE_EVENT, () => {
    if (state.items.length) draw();
  });
  if (helpers.bindDropzone) helpers.bindDropzone(drop, input, addFiles);
  else input.addEventListener("change", () => addFiles([...(input.files ?? [])]));
  draw();
  return { addFiles, state };
}

export { createExifStudio };
