// The settings view: default file types, updates, the free font pack, language, text size and
// theme, backup and restore, and the about card. Drawn again at every visit, and only once its
// three reads (system information, supported formats, font catalogue) have all answered.
import "./settings.css";
import { LANGUAGES, applyLanguage, currentLanguage, languageStrings } from "../../i18n/index.js";
import {
  MAKER_SITE_HOST,
  MAKER_SITE_URL,
  applyTheme,
  checkUpdatesFromSettings,
  downloadAndRunUpdate,
  lastCheckMessage,
  setTheme,
  themeOf,
} from "../../prefs/index.js";
import { autoInstallFonts } from "../../services/index.js";
import { exportUserData, restoreUserData } from "./backup.js";
import {
  REGISTERED_TOAST,
  TEXT_SIZES,
  THEME_BUTTONS,
  fontCounts,
  fontProgressMessage,
  groupExtensions,
  registrationMessage,
} from "./settings-logic.js";

const CREDITS =
  "Composants libres et inspirations : GTK et WebKitGTK (LGPL), GIMP — GNU Image Manipulation Program " +
  "(traitement photo, calques, masques, courbes, niveaux, convolutions), FFmpeg (LGPL / GPL), pdf-lib et PDF.js, " +
  "DOMPurify, JSZip, Tesseract.js.";

// Each drawing is numbered per section, so that an older drawing still waiting for its reads
// never replaces a newer one.
const drawings = new WeakMap();

/** The settings view, for the shell's view table. */
function createSettingsView() {
  // The shell's guard sees only what a view throws at once: a failure later in the drawing is
  // logged here, and the view keeps what it showed.
  return Object.freeze({
    render: (section, ctx) => {
      renderSettings(section, ctx).catch((error) => console.error("drawing settings:", error));
    },
  });
}

/**
 * @param {HTMLElement} section
 * @param {import("../../shell/shell.js").ViewContext} ctx
 */
async function renderSettings(section, ctx) {
  const drawing = (drawings.get(section) ?? 0) + 1;
  drawings.set(section, drawing);
  const { backend } = ctx;
  let info;
  let extensions;
  let catalog;
  try {
    [info, extensions, catalog] = await Promise.all([
      backend.getSystemInfo(),
      backend.getSupportedExtensions(),
      backend.fontsListCatalog(),
    ]);
  } catch {
    // The view keeps what it showed (nothing the first time) and says nothing.
    return;
  }
  if (drawings.get(section) !== drawing) return;
  const root = layout(ctx, { version: String(info?.version ?? ""), extensions, catalog });
  wireActions(root, ctx, catalog);
  section.replaceChildren(root);
}

function layout(ctx, { version, extensions, catalog }) {
  const { settings, update } = ctx.state;
  const fonts = fontCounts(catalog);
  const theme = themeOf(settings);
  const strings = languageStrings();

  const defaultsCard = el("section", { class: "vone-card vs-card" },
    el("h3", { class: "vone-card-title" }, "⚙️", " Ouvrir automatiquement vos fichiers avec Velmarix Suite"),
    el("p", { class: "vs-text" }, "Définissez Velmarix Suite comme lecteur par défaut pour vos PDF, documents, photos, vidéos et musiques."),
    el("div", { class: "vs-actions" },
      el("button", { type: "button", id: "sReg", class: "vone-btn vone-btn-primary" }, "⚡ Préparer les formats"),
      el("button", { type: "button", id: "sWinDef", class: "vone-btn" }, "⚙️ Choisir sur ce système"),
    ),
    el("div", { class: "vs-ext-groups" },
      ...groupExtensions(extensions).map(({ title, items }) =>
        el("div", { class: "vs-ext-group" },
          el("h4", { class: "vs-ext-title" }, title),
          el("div", { class: "vs-chips" }, ...items.map(({ ext, desc }) => el("span", { class: "vone-pill vs-chip", title: desc }, ext))),
        ),
      ),
    ),
    el("p", { id: "sDefMsg", class: "vs-msg", role: "status" }),
  );

  const updatesCard = el("section", { class: "vone-card vs-card" },
    el("h3", { class: "vone-card-title" }, "🔄 Mises à jour automatiques"),
    el("p", { class: "vs-text" }, "Version installée : ", el("b", {}, `Velmarix Suite ${version}`)),
    checkbox("sAutoUpd", "Proposer les mises à jour dès l’ouverture", settings.autoCheckUpdates !== false),
    el("div", { class: "vs-actions" },
      el("button", { type: "button", id: "sCheckUpd", class: "vone-btn" }, "🔄 Vérifier les mises à jour"),
      update.info?.updateAvailable === true &&
        el("button", { type: "button", id: "sInstUpd", class: "vone-btn vone-btn-primary" }, `⬇ Installer v${update.info.latestVersion}`),
    ),
    el("p", { id: "sUpdMsg", class: "vs-msg", role: "status" }, lastCheckMessage(update.info)),
  );

  const fontsCard = el("section", { class: "vone-card vs-card" },
    el("h3", { class: "vone-card-title" }, `🔤 Polices d’écriture libres (${fonts.cached} / ${fonts.total} prêtes hors-ligne)`),
    el("p", { class: "vs-text" }, "Les polices manquantes dans vos documents sont téléchargées automatiquement si elles sont disponibles gratuitement."),
    checkbox("sAutoFont", "Télécharger automatiquement les polices d’un document ouvert", settings.autoDownloadFonts !== false),
    el("div", { class: "vs-chips vs-fonts" },
      ...catalogEntries(catalog).map((entry) =>
        el("span", { class: "vone-pill vs-chip", title: String(entry.hint ?? "") }, entry.cached === true ? `${entry.name} ✓` : String(entry.name)),
      ),
    ),
    el("div", { class: "vs-actions" },
      el("button", { type: "button", id: "sDlAllFonts", class: "vone-btn" }, `⬇ Télécharger les ${fonts.total} polices libres (hors-ligne)`),
    ),
    el("p", { id: "sFontMsg", class: "vs-msg", role: "status" }),
  );

  const languageSelect = el("select", { id: "sLangSel", class: "vone-select" },
    ...LANGUAGES.map(({ code, label }) => option(code, label, code === currentLanguage())),
  );
  const textSizeSelect = el("select", { id: "sTextSz", class: "vone-select" },
    ...TEXT_SIZES.map(([value, label]) => option(value, label, value === (settings.textSize ?? "normal"))),
  );
  const comfortCard = el("section", { class: "vone-card vs-card" },
    el("h3", { class: "vone-card-title" }, "👁 Confort visuel, Langue & Apparence"),
    el("div", { class: "vs-fields" },
      el("label", { class: "vs-field" }, el("span", { class: "vs-field-label" }, `🌍 ${strings.langLabel}`), languageSelect),
      el("label", { class: "vs-field" }, el("span", { class: "vs-field-label" }, "Taille du texte du logiciel"), textSizeSelect),
    ),
    el("div", { class: "vs-actions vs-themes" },
      ...THEME_BUTTONS.map(([id, name, label]) =>
        el("button", {
          type: "button",
          id,
          class: name === theme ? "vone-btn vs-theme is-active" : "vone-btn vs-theme",
          "aria-pressed": String(name === theme),
        }, label),
      ),
      el("button", { type: "button", id: "sWeb", class: "vone-btn vone-btn-ghost" }, `🌐 ${MAKER_SITE_HOST}`),
    ),
  );

  const backupCard = el("section", { class: "vone-card vs-card" },
    el("h3", { class: "vone-card-title" }, "💾 Sauvegarder mes données"),
    el("p", { class: "vs-text" },
      "Enregistrez une copie de vos contacts, rendez-vous, notes, tâches et réglages sur une clé USB ou un disque externe, et restaurez-la en un clic sur un nouvel ordinateur.",
    ),
    el("div", { class: "vs-actions" },
      el("button", { type: "button", id: "sBkpExp", class: "vone-btn vone-btn-primary" }, "⬇ Faire une sauvegarde"),
      el("button", { type: "button", id: "sBkpImp", class: "vone-btn" }, "⬆ Restaurer une sauvegarde"),
    ),
  );

  const aboutCard = el("section", { class: "vone-card vs-card" },
    el("h3", { class: "vone-card-title" }, "ℹ️ À propos de Velmarix Suite"),
    el("p", { class: "vs-text" }, `Velmarix Suite v${version} — Suite bureautique, messagerie, photo, vidéo et outils système 100 % locaux et gratuits.`),
    el("p", { class: "vs-credits" }, CREDITS),
  );

  return el("div", { class: "vs-settings" }, defaultsCard, updatesCard, fontsCard, comfortCard, backupCard, aboutCard);
}

/**
 * @param {HTMLElement} root
 * @param {import("../../shell/shell.js").ViewContext} ctx
 * @param {unknown} catalog
 */
function wireActions(root, ctx, catalog) {
  const { backend, state, showToast } = ctx;
  const settings = state.settings;
  const saveSettings = () => backend.storeSet("settings", settings).catch(() => {});
  const byId = (id) => /** @type {any} */ (root.querySelector(`#${id}`));
  const onClick = (id, handler) => byId(id)?.addEventListener("click", handler);
  // Message lines are looked up when written: the view may have been drawn again meanwhile.
  const say = (id, text) => {
    const line = document.getElementById(id);
    if (line) line.textContent = text;
  };

  onClick("sReg", async () => {
    let reply;
    try {
      reply = await backend.registerDefaultApps();
    } catch {
      return;
    }
    say("sDefMsg", registrationMessage(reply));
    showToast(REGISTERED_TOAST);
  });
  onClick("sWinDef", async () => {
    try {
      await backend.openDefaultAppsSettings();
    } catch {
      return;
    }
    showToast("Paramètres système ouverts.");
  });

  onClick("sCheckUpd", () => checkUpdatesFromSettings());
  onClick("sInstUpd", () => downloadAndRunUpdate(state.update.info?.downloadUrl));
  byId("sAutoUpd")?.addEventListener("change", (event) => {
    settings.autoCheckUpdates = event.target.checked;
    saveSettings();
  });
  byId("sAutoFont")?.addEventListener("change", (event) => {
    settings.autoDownloadFonts = event.target.checked;
    saveSettings();
  });
  onClick("sDlAllFonts", () => downloadFontPack(ctx, catalog));

  byId("sLangSel")?.addEventListener("change", (event) => {
    const code = event.target.value;
    settings.lang = code;
    settings.langChosen = true;
    const strings = applyLanguage(code);
    saveSettings();
    showToast(strings.langApplied);
    ctx.redraw("settings");
  });
  byId("sTextSz")?.addEventListener("change", (event) => {
    settings.textSize = event.target.value;
    applyTheme();
    saveSettings();
  });
  for (const [id, name] of THEME_BUTTONS) onClick(id, () => setTheme(name));
  onClick("sWeb", () => backend.openExternal(MAKER_SITE_URL).catch(() => {}));

  onClick("sBkpExp", () => exportUserData({ backend, state, showToast }));
  onClick("sBkpImp", async () => {
    if (!(await restoreUserData({ backend, state, showToast }))) return;
    // The restored settings may name another language, theme or text size.
    applyLanguage(state.settings.lang);
    applyTheme();
    ctx.redraw("settings");
  });
}

/**
 * Downloads every family of the catalogue, one at a time, then draws the view again. The user
 * asked for the pack, so it comes even when automatic downloads are switched off; each family is
 * also made usable by the page at once. A family that cannot be had is skipped.
 */
async function downloadFontPack(ctx, catalog) {
  const entries = catalogEntries(catalog);
  const total = entries.length;
  const say = (text) => {
    const line = document.getElementById("sFontMsg");
    if (line) line.textContent = text;
  };
  for (const [i, entry] of entries.entries()) {
    say(fontProgressMessage(i + 1, total, String(entry.name)));
    await autoInstallFonts([String(entry.name)], undefined, { userAsked: true });
  }
  say(`✅ Toutes les ${total} polices libres sont installées hors-ligne !`);
  ctx.showToast("Pack complet des polices libres téléchargé !");
  ctx.redraw("settings");
}

function catalogEntries(catalog) {
  return Array.isArray(catalog) ? catalog.filter((entry) => entry && typeof entry === "object") : [];
}

function checkbox(id, label, checked) {
  const input = el("input", { type: "checkbox", id });
  input.checked = checked;
  return el("label", { class: "vs-check" }, input, el("span", {}, label));
}

function option(value, label, selected) {
  const element = el("option", { value }, label);
  element.selected = selected;
  return element;
}

/**
 * A small element builder: attributes are set as attributes and children are appended as nodes,
 * strings becoming text nodes, so no text ever goes in as markup. Falsy children are skipped.
 * @param {string} tag
 * @param {Record<string, string>} attributes
 * @param {...(Node|string|false|null|undefined)} children
 */
function el(tag, attributes, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  for (const child of children) if (child || child === "") element.append(child);
  return element;
}

const settingsView = createSettingsView();

export { createSettingsView, renderSettings as mount, renderSettings, settingsView };
