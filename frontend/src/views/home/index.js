// The home page: shortcuts to every app, the recent files, a summary of the day and the update
// banner. Drawn again from the page's state at every visit; the recents and the memory figure are
// read afresh each time.
import "./home.css";
import { GIRLY_ICONS, downloadAndRunUpdate, openDocTemplates, themeOf } from "../../prefs/index.js";
import {
  APP_GROUPS,
  GIRLY_TILES,
  QUICK_CREATE,
  SHORTCUTS,
  agendaLine,
  bannerUpdate,
  frenchDayLabel,
  localDayKey,
  memoryPercent,
  openTaskCount,
  recentsToShow,
} from "./home-logic.js";

// Each drawing is numbered per section, so that an older drawing still waiting for its reads
// never replaces a newer one.
const drawings = new WeakMap();

/**
 * Draws the home page into its section.
 * @param {HTMLElement} section
 * @param {import("../../shell/shell.js").ViewContext} ctx
 */
async function renderHome(section, ctx) {
  const drawing = (drawings.get(section) ?? 0) + 1;
  drawings.set(section, drawing);
  const { backend, state } = ctx;
  const [recents, summary] = await Promise.all([
    backend.getRecents().catch(() => []),
    backend.getSystemMonitor().catch(() => ({ memPct: 0 })),
  ]);
  if (drawings.get(section) !== drawing) return;

  const now = new Date();
  const data = {
    recents: recentsToShow(recents),
    memPct: memoryPercent(summary),
    events: state.events,
    openTasks: openTaskCount(state.tasks),
    day: localDayKey(now),
    dayLabel: frenchDayLabel(now),
    update: bannerUpdate(state.update),
  };
  const girly = themeOf(state.settings) === "girly";
  const root = girly ? girlyLayout(data) : normalLayout(data);
  wireActions(root, ctx);
  section.replaceChildren(root);
}

/** The layout of the light and dark themes. */
function normalLayout(data) {
  return el("div", { class: "vh-home" },
    data.update && banner(data.update),
    el("header", { class: "vh-head" },
      el("div", {},
        el("h2", { class: "vh-title" }, "Espace de travail"),
        el("p", { class: "vh-lead" }, "Bureautique, messagerie et studios multimédias locaux — aucun compte requis."),
      ),
      headButtons(),
    ),
    el("div", { class: "vh-quick", role: "group", "aria-label": "Création rapide" },
      el("span", { class: "vh-quick-label" }, "Création rapide"),
      ...QUICK_CREATE.map(({ app, title, hint }) =>
        el("button", { type: "button", class: "vh-quick-cell", "data-app": app },
          appIcon(app),
          el("span", { class: "vh-cell-text" }, el("strong", {}, title), el("small", {}, hint)),
        ),
      ),
    ),
    el("div", { class: "vh-columns" },
      el("div", { class: "vh-column" },
        el("section", { class: "vone-card vh-apps" },
          el("div", { class: "vh-card-head" },
            el("h3", { class: "vone-card-title" }, "Applications"),
            el("span", { class: "vone-pill" }, "16 outils intégrés"),
          ),
          ...APP_GROUPS.map(({ label, rows }) =>
            el("div", { class: "vh-app-group" },
              el("h4", { class: "vh-group-label" }, label),
              el("div", { class: "vh-app-rows" },
                ...rows.map(({ app, title, hint }) =>
                  el("button", { type: "button", class: "vh-app-row", "data-app": app },
                    appIcon(app),
                    el("span", { class: "vh-app-name" }, title),
                    el("span", { class: "vh-app-hint" }, hint),
                  ),
                ),
              ),
            ),
          ),
        ),
        recentsCard(data.recents,
          "Aucun document ouvert récemment. Glissez un fichier n’importe où dans la fenêtre ou cliquez sur « Ouvrir un fichier ».",
        ),
      ),
      el("div", { class: "vh-column vh-side" },
        el("section", { class: "vone-card vh-today" },
          el("div", { class: "vh-card-head" },
            el("h3", { class: "vone-card-title" }, "Aujourd’hui"),
            el("span", { class: "vh-date" }, data.dayLabel),
          ),
          summaryRow("Agenda", agendaLine(data.events, data.day, "Aucun rendez-vous")),
          summaryRow("Tâches", `${data.openTasks} en cours`),
          memoryRow("Mémoire vive", data.memPct),
        ),
        el("section", { class: "vone-card vh-shortcuts" },
          el("h3", { class: "vone-card-title" }, "Raccourcis clavier"),
          ...SHORTCUTS.map(([what, keys]) =>
            el("div", { class: "vh-row" }, el("span", {}, what), el("kbd", { class: "vone-kbd" }, keys)),
          ),
        ),
      ),
    ),
  );
}

/** The layout of the Ultra Girly theme. */
function girlyLayout(data) {
  return el("div", { class: "vh-home vh-girly" },
    data.update && banner(data.update),
    el("section", { class: "vh-hero" },
      el("h2", { class: "vh-hero-title" }, "Velmarix Suite — Édition Ultra Girly ♡"),
      el("p", { class: "vh-lead" }, "Vos documents, e-mails, retouches photo et médias, en local sur votre ordinateur."),
      headButtons(),
    ),
    el("div", { class: "vh-tiles" },
      ...GIRLY_TILES.map(({ app, title, hint }) =>
        el("button", { type: "button", class: `vh-tile vh-tile-${app}`, "data-app": app },
          girlyIcon(app),
          el("strong", { class: "vh-tile-title" }, title),
          el("span", { class: "vh-tile-hint" }, hint),
        ),
      ),
    ),
    el("div", { class: "vh-girly-cards" },
      recentsCard(data.recents, "Aucun fichier récent."),
      el("section", { class: "vone-card vh-today" },
        el("h3", { class: "vone-card-title" }, "Aujourd’hui"),
        summaryRow("Agenda", agendaLine(data.events, data.day, "Rien aujourd’hui")),
        summaryRow("Tâches", `${data.openTasks} en cours`),
        memoryRow("Mémoire", data.memPct),
      ),
    ),
  );
}

/** @param {{latestVersion?: string, notes?: string}} update */
function banner(update) {
  return el("div", { class: "vh-banner", role: "status" },
    el("span", { class: "vh-banner-text" },
      el("strong", {}, `Mise à jour v${update.latestVersion ?? ""} disponible`),
      ` — ${update.notes || "Nouvelle version prête à installer."}`,
    ),
    el("span", { class: "vh-banner-actions" },
      el("button", { type: "button", id: "hUpdNow", class: "vone-btn vone-btn-primary" }, "Mettre à jour"),
      el("button", { type: "button", id: "hUpdHide", class: "vone-btn" }, "Plus tard"),
    ),
  );
}

function headButtons() {
  return el("div", { class: "vh-head-actions" },
    el("button", { type: "button", id: "hOpenBtn", class: "vone-btn vone-btn-primary" }, "Ouvrir un fichier"),
    el("button", { type: "button", id: "hTplBtn", class: "vone-btn" }, "Modèles (300+)"),
    el("button", { type: "button", id: "hDefBtn", class: "vone-btn" }, "Par défaut"),
  );
}

/** @param {Array<{path: string, name: string}>} recents @param {string} emptyText */
function recentsCard(recents, emptyText) {
  return el("section", { class: "vone-card vh-recents" },
    el("div", { class: "vh-card-head" },
      el("h3", { class: "vone-card-title" }, "Fichiers récents"),
      el("button", { type: "button", id: "hPick", class: "vone-btn vone-btn-ghost" }, "Parcourir…"),
    ),
    recents.length === 0
      ? el("p", { class: "vh-empty" }, emptyText)
      : el("ul", { class: "vh-recent-list" },
          ...recents.map(({ path, name }) =>
            el("li", { class: "vh-recent" },
              el("span", { class: "vh-recent-name", title: path }, name),
              el("button", { type: "button", class: "vone-btn vh-recent-open", "data-path": path }, "Ouvrir"),
            ),
          ),
        ),
  );
}

function summaryRow(label, value) {
  return el("div", { class: "vh-row" }, el("span", { class: "vh-row-label" }, label), el("span", { class: "vh-row-value" }, value));
}

function memoryRow(label, percent) {
  const bar = el("span", { class: "vh-bar-fill" });
  bar.style.width = `${percent}%`;
  return el("div", { class: "vh-row vh-memory" },
    el("span", { class: "vh-row-label" }, label),
    el("span", { class: "vh-row-value" }, `${percent} %`),
    el("span", { class: "vh-bar" }, bar),
  );
}

/** The rail's drawing of an app (its original one when the girly drawings are showing). */
function appIcon(app) {
  const icon = el("span", { class: "vh-app-icon", "aria-hidden": "true" });
  icon.style.setProperty("--app-color", `var(--vone-app-${app})`);
  const rail = document.querySelector(`.vone-nav-btn[data-app="${app}"] .vone-nav-icon`);
  if (rail) icon.innerHTML = rail.getAttribute("data-orig-svg") ?? rail.innerHTML;
  return icon;
}

function girlyIcon(app) {
  const icon = el("span", { class: "vh-tile-icon", "aria-hidden": "true" });
  icon.innerHTML = GIRLY_ICONS[app] ?? "";
  return icon;
}

/**
 * @param {HTMLElement} root
 * @param {import("../../shell/shell.js").ViewContext} ctx
 */
function wireActions(root, ctx) {
  for (const element of root.querySelectorAll("[data-app]")) {
    element.addEventListener("click", () => ctx.switchApp(element.getAttribute("data-app") ?? "home"));
  }
  const on = (id, handler) => root.querySelector(`#${id}`)?.addEventListener("click", handler);
  on("hDefBtn", () => ctx.switchApp("settings"));
  on("hTplBtn", () => openDocTemplates(ctx));
  const openDialog = () => document.getElementById("topOpenFileBtn")?.click();
  on("hOpenBtn", openDialog);
  on("hPick", openDialog);
  on("hUpdNow", () => downloadAndRunUpdate(ctx.state.update.info?.downloadUrl));
  on("hUpdHide", () => {
    ctx.state.update.postponed = true;
    ctx.redraw("home");
  });
  for (const button of root.querySelectorAll(".vh-recent-open")) {
    button.addEventListener("click", () => {
      ctx.backend
        .readFileDirect(button.getAttribute("data-path") ?? "")
        .then((file) => ctx.openFileByType(file))
        .catch(() => ctx.showToast("Ce fichier a été déplacé ou supprimé."));
    });
  }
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

// The shell's guard sees only what a view throws at once: a failure later in the drawing is
// logged here, and home keeps what it showed.
const homeView = Object.freeze({
  render: (section, ctx) => {
    renderHome(section, ctx).catch((error) => console.error("drawing home:", error));
  },
});

export { homeView, renderHome as mount, renderHome };
