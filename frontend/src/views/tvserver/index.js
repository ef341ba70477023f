// The TV server view: the folders the LAN media server shares, its name and port, start, refresh
// and stop, and how televisions, players and phones reach it (web address with its QR code, M3U
// playlist). The settings are the store document "lan_media_cfg".
import "../shared/servers.css";
import "./tvserver.css";
import { button, el, staticMarkup } from "../../services/dom.js";
import { rejectionText } from "../../services/bridge.js";
import { fillQrBox } from "../../services/qr.js";
import { normaliseSettings, startValues, withFolder } from "./tvserver-logic.js";

const SETTINGS_KEY = "lan_media_cfg";

class TvServerView {
  #section;
  #ctx;
  /** @type {import("./tvserver-logic.js").LanMediaSettings} */
  #settings = normaliseSettings(null);
  /** @type {any} */
  #status = null;
  #nameField = "";
  #portField = "";

  /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(section, ctx) {
    this.#section = section;
    this.#ctx = ctx;
  }

  async load() {
    const { backend } = this.#ctx;
    const [settings, status] = await Promise.all([
      backend.storeGet(SETTINGS_KEY, normaliseSettings(null)).catch(() => null),
      backend.lanMediaStatus().catch(() => null),
    ]);
    this.#settings = normaliseSettings(settings);
    this.#status = status;
    this.#nameField = this.#settings.name;
    this.#portField = String(this.#settings.port);
    this.draw();
  }

  get #running() {
    return this.#status?.running === true;
  }

  #save() {
    return this.#ctx.backend.storeSet(SETTINGS_KEY, this.#settings).catch(() => {});
  }

  /** Start, or refresh while running: the settings are written first. */
  async #start() {
    const { backend, showToast } = this.#ctx;
    const { name, port } = startValues(this.#nameField, this.#portField);
    if (this.#settings.folders.length === 0) {
      showToast("Ajoutez d’abord au moins un dossier à partager !");
      return;
    }
    this.#settings = { ...this.#settings, name, port };
    this.#nameField = name;
    this.#portField = String(port);
    await this.#save();
    try {
      this.#status = await backend.lanMediaStart(this.#settings.folders, port, name);
    } catch (error) {
      showToast(`Erreur serveur réseau : ${rejectionText(error)}`);
      return;
    }
    showToast(`Serveur média démarré sur ${this.#status?.webUrl ?? ""} (${this.#status?.itemCount ?? 0} fichiers) !`);
    this.draw();
  }

  async #stop() {
    try {
      this.#status = await this.#ctx.backend.lanMediaStop();
    } catch {
      return;
    }
    this.#ctx.showToast("Serveur média arrêté.");
    this.draw();
  }

  /** A changed folder list is written, and sent to the server when it runs. */
  async #foldersChanged() {
    await this.#save();
    if (this.#running) {
      const { name, port } = this.#settings;
      this.#status = await this.#ctx.backend.lanMediaStart(this.#settings.folders, port, name).catch(() => this.#status);
    }
    this.draw();
  }

  draw() {
    const running = this.#running;
    const s = this.#status ?? {};
    const name = /** @type {HTMLInputElement} */ (el("input", { class: "vone-input", id: "tvName", placeholder: "Ex : Films du Salon" }));
    name.value = this.#nameField;
    name.addEventListener("input", () => { this.#nameField = name.value; });
    const port = /** @type {HTMLInputElement} */ (el("input", { class: "vone-input", id: "tvPort", type: "number", min: "1", max: "65535" }));
    port.value = this.#portField;
    port.addEventListener("input", () => { this.#portField = port.value; });
    const actions = running
      ? [button("🔄 Actualiser", { id: "tvRefresh" }, () => this.#start()),
        button("⏹ Arrêter le serveur", { id: "tvStop" }, () => this.#stop())]
      : [button("▶ Démarrer le serveur maison", { id: "tvStart", class: "vone-btn vone-btn-primary" }, () => this.#start())];
    const header = el("section", { class: `vone-card vone-server-header${running ? " running" : ""}` },
      el("div", { class: "vone-server-head-row" },
        staticMarkup("h2", "vone-card-title vone-server-title", "📺 Serveur Média Maison (TV, Téléphone &amp; Réseau local)"),
        el("span", { class: `vone-local-pill${running ? "" : " is-off"}`, id: "tvPill" }, running ? "🟢 EN LIGNE SUR VOTRE WI-FI" : "⚪ ARRÊTÉ")),
      staticMarkup("p", "vone-server-lead", "Partagez vos dossiers de films, séries, musiques et photos sur votre Wi-Fi (façon Jellyfin / DLNA) — compatible <strong>Smart TV (Samsung, LG, Android TV), VLC, Kodi, Infuse, iPhone, Android, PS5 et Xbox</strong>."),
      el("div", { class: "tv-fields" },
        el("label", { class: "tv-field" }, el("span", {}, "Nom affiché sur votre TV (DLNA / UPnP)"), name),
        el("label", { class: "tv-field tv-port" }, el("span", {}, "Port local"), port),
        el("div", { class: "tv-actions" }, ...actions)));
    this.#section.replaceChildren(el("div", { class: "vone-server-view tv-view" },
      header,
      el("div", { class: "tv-columns" }, this.#foldersCard(running, s), this.#accessCard(running, s)),
      this.#guide()));
  }

  #foldersCard(running, s) {
    const folders = this.#settings.folders;
    const add = button("+ Ajouter un dossier", { id: "tvAddFolder" }, async () => {
      const folder = await this.#ctx.backend.pickFolder().catch(() => null);
      if (!folder || folders.includes(folder)) return;
      this.#settings = { ...this.#settings, folders: withFolder(folders, folder) };
      await this.#foldersChanged();
      this.#ctx.showToast("Dossier ajouté au serveur maison !");
    });
    const rows = folders.length > 0
      ? folders.map((folder) => el("div", { class: "tv-folder" },
        el("span", { class: "tv-folder-path", title: folder }, `📂 ${folder}`),
        button("✕", { class: "vone-btn tv-remove", title: "Retirer" }, () => {
          this.#settings = { ...this.#settings, folders: this.#settings.folders.filter((f) => f !== folder) };
          this.#foldersChanged();
        })))
      : [el("p", { class: "vone-server-muted" }, "Aucun dossier choisi pour le moment.", el("br"), "Cliquez sur « + Ajouter un dossier ».")];
    return el("section", { class: "vone-card tv-card" },
      el("div", { class: "vone-server-head-row" }, el("h3", { class: "vone-card-title", id: "tvFolderCount" }, `📁 Dossiers partagés (${folders.length})`), add),
      el("p", { class: "vone-server-muted" }, "Sélectionnez vos dossiers de films, musiques ou photos. Seuls ces dossiers sont visibles sur votre réseau local (jamais sur Internet)."),
      el("div", { class: "tv-folders", id: "tvFolders" }, ...rows),
      running ? el("div", { class: "tv-counts", id: "tvCounts" },
        el("span", {}, `🎬 ${s.videoCount ?? 0} vidéos`), el("span", {}, `🎵 ${s.audioCount ?? 0} musiques`), el("span", {}, `🖼️ ${s.photoCount ?? 0} photos`)) : null);
  }

  #accessCard(running, s) {
    const { backend, showToast } = this.#ctx;
    const title = staticMarkup("h3", "vone-card-title", "📡 Comment y accéder sur TV &amp; Téléphone");
    if (!running) {
      return el("section", { class: "vone-card tv-card" }, title,
        staticMarkup("p", "vone-server-muted", "Ajoutez au moins un dossier à gauche puis cliquez sur <strong>▶ Démarrer le serveur maison</strong> pour obtenir l’adresse locale, le QR Code et activer la détection automatique DLNA sur votre TV."));
    }
    const webUrl = String(s.webUrl ?? "");
    const m3uUrl = String(s.m3uUrl ?? "");
    const qr = el("div", { class: "tv-qr", id: "tvQr" });
    fillQrBox(qr, webUrl);
    return el("section", { class: "vone-card tv-card" }, title,
      el("div", { class: "tv-access" }, qr,
        el("div", { class: "tv-addresses" },
          el("div", { class: "vone-server-muted" }, "Interface Web (TV / Téléphone / Tablette / PC) :"),
          el("code", { class: "tv-url", id: "tvWebUrl" }, webUrl),
          el("div", { class: "tv-actions" },
            button("📋 Copier", { id: "tvCopyWeb" }, async () => {
              await backend.copyText(webUrl).catch(() => {});
              showToast("Adresse Web copiée !");
            }),
            button("🌐 Ouvrir", { id: "tvOpenWeb" }, () => Promise.resolve(backend.openExternal(webUrl)).catch(() => {}))),
          el("div", { class: "vone-server-muted" }, "Lien Playlist M3U (VLC TV, Kodi, Infuse, IPTV) :"),
          el("code", { class: "tv-url", id: "tvM3uUrl" }, m3uUrl),
          el("div", { class: "tv-actions" },
            button("📋 Copier", { id: "tvCopyM3u" }, async () => {
              await backend.copyText(m3uUrl).catch(() => {});
              showToast("Lien Playlist M3U copié !");
            })))));
  }

  #guide() {
    const first = staticMarkup("div", "", "• <strong>Smart TV (Samsung, LG, Sony, Android TV, Freebox)</strong> : ouvrez <em>Sources / Serveur multimédia (DLNA)</em> → sélectionnez <strong></strong>.");
    // The server's name is the user's text: it goes in as text.
    first.querySelectorAll("strong")[1].textContent = this.#settings.name;
    return el("section", { class: "tv-guide", id: "tvGuide" },
      el("strong", {}, "📺 Compatible automatiquement avec :"),
      first,
      staticMarkup("div", "", "• <strong>VLC / Kodi / Nova Video Player / Infuse</strong> : allez dans <em>Réseau local (UPnP/DLNA)</em> ou collez le lien <strong>Playlist M3U</strong>."),
      staticMarkup("div", "", "• <strong>iPhone, Android, iPad, autre PC</strong> : scannez le <strong>QR Code</strong> ou tapez l’adresse ci-dessus dans le navigateur."));
  }
}

/** The TV server view, for the shell's view table. */
function createTvServerView() {
  return {
    /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
    build(section, ctx) {
      const view = new TvServerView(section, ctx);
      view.draw();
      view.load();
    },
  };
}

export { createTvServerView };
