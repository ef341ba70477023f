// The editor's fixed elements: tool bar, monitor with its empty state and export banner, the
// inspector's card, the timeline card and the subtitle overlay. Returns the elements by role.
import { el, mirroredIcon } from "../../services/dom.js";

const RESOLUTIONS = [
  ["1280x720", "16:9 HD 720p"], ["1920x1080", "16:9 Full HD"], ["1080x1920", "9:16 TikTok/Reels"],
  ["1080x1080", "1:1 Instagram"], ["1920x820", "21:9 Cinéma"],
];
const FRAME_RATES = [["24", "24fps"], ["30", "30fps"], ["60", "60fps"]];

const button = (action, label, title = "", extra = "") =>
  el("button", { type: "button", class: `vone-btn ve-btn ${extra}`.trim(), "data-ve": action, ...(title ? { title } : {}) }, label);


function buildLayout(root) {
  const buttons = {};
  const add = (action, label, title, extra) => (buttons[action] = button(action, label, title, extra));
  const toolbar = el("div", { class: "ve-toolbar" },
    el("div", { class: "ve-group" },
      add("addVideo", "🎬 + Vidéo/Img", "Ajouter des vidéos et des images"),
      add("addAudio", "🎵 + Audio", "Ajouter de la musique ou un son"),
      add("addTitle", "𝐓 + Titre", "Ajouter un titre à la position du curseur"),
      add("autoSubs", "🎙️ Sous-titres auto", "Créer des sous-titres sur les phrases parlées"),
      add("editSubs", "💬 Éditer subs", "Taper le texte des sous-titres"),
      add("silences", "✂️ Sans silences", "Couper les silences du clip"),
      add("beats", "🥁 Beats", "Repères de rythme sur la règle"),
      add("mic", "🔴 Micro", "Enregistrer une voix-off")),
    el("div", { class: "ve-group" },
      add("undo", mirroredIcon("↶"), "Annuler (Ctrl+Z)"),
      add("redo", mirroredIcon("↷"), "Rétablir (Ctrl+Y)"),
      add("split", "✂️ Scinder", "Scinder au curseur (S)"),
      add("duplicate", "📑 Dupl.", "Dupliquer le clip"),
      add("detach", "🔊 Détacher", "Détacher le son de la vidéo"),
      add("freeze", "❄️ Geler", "Arrêt sur image"),
      add("snapshot", "📸 Frame", "Enregistrer l’image courante"),
      add("magnet", "🧲", "Magnétisme", "ve-toggle active"),
      add("delete", "🗑️", "Supprimer le clip (Suppr)")),
    el("div", { class: "ve-group" },
      add("open", "📂", "Ouvrir un projet"),
      add("save", "💼", "Enregistrer le projet"),
      add("importSrt", "📄+SRT", "Importer des sous-titres"),
      add("exportSrt", "⬇SRT", "Exporter les sous-titres"),
      el("select", { class: "vone-select ve-resolution", "aria-label": "Résolution" },
        ...RESOLUTIONS.map(([value, label]) => el("option", { value }, label))),
      el("select", { class: "vone-select ve-fps", "aria-label": "Images par seconde" },
        ...FRAME_RATES.map(([value, label]) => el("option", { value }, label))),
      add("export", "💾 Exporter", "Exporter la vidéo", "vone-btn-primary")));
  toolbar.querySelector(".ve-fps").value = "30";

  const canvas = el("canvas", { class: "ve-canvas", width: "1280", height: "720" });
  const recover = button("recover", "♻️ Récupérer le dernier projet");
  recover.hidden = true;
  const empty = el("div", { class: "ve-empty" },
    el("h2", {}, "Studio de Montage Vidéo Pro"),
    el("div", { class: "ve-empty-actions" }, button("import", "🎬 Importer des médias", "", "vone-btn-primary"), recover));
  const bannerText = el("span", { class: "ve-banner-text" }, "⏳ Exportation…");
  const banner = el("div", { class: "ve-banner", hidden: "" }, bannerText, button("cancelExport", "🛑 Annuler", "", "ve-danger"));
  const playButton = button("play", "▶️ Lecture", "Lecture / pause (Espace)");
  const timeCode = el("span", { class: "ve-timecode" }, "00:00.00 / 00:10.00");
  const monitor = el("div", { class: "vone-card ve-monitor" },
    el("div", { class: "ve-stage" }, canvas, empty, banner),
    el("div", { class: "ve-transport" }, button("stop", "⏹ 00:00", "Arrêter et revenir au début"), playButton, timeCode));

  const inspector = el("div", { class: "vone-card ve-inspector" });

  const zoom = el("input", { type: "range", class: "ve-zoom", min: "20", max: "150", value: "52", "aria-label": "Zoom de la timeline" });
  const timelineBody = el("div", { class: "ve-tl-body" });
  const timeline = el("div", { class: "vone-card ve-timeline" },
    el("div", { class: "ve-tl-head" },
      el("h3", {}, "⏱️ Timeline Multipiste"),
      el("span", { class: "ve-hint" }, "Glissez le centre = déplacer · Glissez les bords = rogner · 👁/🔇 par piste"),
      el("label", { class: "ve-zoom-label" }, "🔍", zoom)),
    // Time runs left to right in every language: the ruler, the clips and the lane names keep
    // their places, and the timeline opens at 0 s.
    el("div", { class: "ve-tl-scroll", dir: "ltr" }, timelineBody));

  const subsList = el("div", { class: "ve-subs-list" });
  const subsOverlay = el("div", { class: "ve-overlay", hidden: "" },
    el("div", { class: "vone-card ve-subs" },
      el("h3", {}, "💬 Éditeur rapide de sous-titres & titres"),
      subsList,
      button("closeSubs", "✓ Fermer et appliquer", "", "vone-btn-primary")));

  root.replaceChildren(el("div", { class: "ve-editor" }, toolbar,
    el("div", { class: "ve-main" }, monitor, inspector), timeline, subsOverlay));
  return {
    buttons: { ...buttons, recover, play: playButton },
    resolution: toolbar.querySelector(".ve-resolution"), fps: toolbar.querySelector(".ve-fps"),
    canvas, empty, banner, bannerText, timeCode, inspector, zoom, timelineBody, subsOverlay, subsList,
    stopButton: monitor.querySelector("[data-ve=stop]"),
  };
}

export { RESOLUTIONS, buildLayout };
