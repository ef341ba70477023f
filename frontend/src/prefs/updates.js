// The page's side of the updater: the update dialog, the check started from the settings view and
// the download-and-run of a new version. The check at start-up is the shell's; it hands an
// available update to openDialog. No DOM beyond the modal's markup and the settings' message line.
import { escapeHtml } from "../services/format.js";

/**
 * The maker's web site: named while checking, opened by the settings' site button. The build puts
 * in the host it was configured with; unbuilt (the unit tests), the reserved example host stands.
 */
const MAKER_SITE_HOST = typeof __VONE_MAKER_WEB_HOST__ === "string" ? __VONE_MAKER_WEB_HOST__ : "www.velmarix.example";
const MAKER_SITE_URL = `https://${MAKER_SITE_HOST}/`;
const UNREACHABLE_MESSAGE = "Serveur injoignable (vérifiez votre connexion Internet).";

/**
 * The update record of `updater_check`, with the fields the page uses.
 * @typedef {Object} UpdateInfo
 * @property {string} currentVersion
 * @property {string} latestVersion
 * @property {boolean} updateAvailable
 * @property {string} [notes]
 * @property {string} [downloadUrl]
 * @property {boolean} online
 */

/**
 * @typedef {Object} UpdateFlowOptions
 * @property {{updaterCheck: () => Promise<UpdateInfo>, updaterDownloadAndRun: (url: string) => Promise<unknown>}} backend
 * @property {{info: UpdateInfo|null, postponed: boolean}} update   the page's update state
 * @property {(text: string) => void} showToast
 * @property {(html: string) => HTMLElement} openModal
 * @property {() => void} closeModal
 * @property {(appId: string) => void} redraw
 * @property {() => ({textContent: string}|null)} messageLine  the settings view's `sUpdMsg`, when drawn
 */

/** A command's rejection as text: the back end rejects with its own text. */
function errorText(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  return String(error);
}

/** @param {UpdateInfo} info */
function updateDialogHtml(info) {
  const notes = info.notes ? `<div class="vone-update-notes">${escapeHtml(info.notes)}</div>` : "";
  return `
<div class="vone-update-dialog">
  <div class="vone-update-head">
    <h2 class="vone-update-title">✨ Mise à jour disponible (v${escapeHtml(info.latestVersion)})</h2>
    <button type="button" id="upCl" class="vone-btn vone-btn-ghost" aria-label="Fermer">✕</button>
  </div>
  <p>Une nouvelle version de <b>Velmarix Suite</b> est disponible (vous avez actuellement la version ${escapeHtml(info.currentVersion)}).</p>
  ${notes}
  <div class="vone-update-actions">
    <button type="button" id="upLater" class="vone-btn">Plus tard</button>
    <button type="button" id="upGo" class="vone-btn vone-btn-primary">⬇ Installer la mise à jour</button>
  </div>
</div>`;
}

class UpdateFlow {
  /** @type {UpdateFlowOptions} */
  #options;

  /** @param {UpdateFlowOptions} options */
  constructor(options) {
    this.#options = options;
  }

  /** The update dialog. "✕" only closes (the home banner stays); "Plus tard" also postpones. */
  openDialog(info) {
    const { openModal, closeModal, update, redraw } = this.#options;
    const box = openModal(updateDialogHtml(info));
    box.querySelector("#upCl")?.addEventListener("click", () => closeModal());
    box.querySelector("#upLater")?.addEventListener("click", () => {
      update.postponed = true;
      closeModal();
      redraw("home");
    });
    box.querySelector("#upGo")?.addEventListener("click", () => {
      closeModal();
      this.downloadAndRun(info.downloadUrl);
    });
  }

  /**
   * The settings' "Vérifier" button. A rejected check leaves the waiting text: there is nothing
   * the user can do about it from here.
   */
  async checkFromSettings() {
    const { backend, update } = this.#options;
    this.#say(`⏳ Vérification sur ${MAKER_SITE_HOST}…`);
    let info;
    try {
      info = await backend.updaterCheck();
    } catch {
      return;
    }
    update.info = info;
    if (info.online === false) {
      this.#say(UNREACHABLE_MESSAGE);
    } else if (info.updateAvailable === true) {
      this.#say(`✨ Version ${info.latestVersion} disponible !`);
      this.openDialog(info);
    } else {
      this.#say(`✓ Vous avez déjà la dernière version (v${info.currentVersion}).`);
    }
  }

  /** Downloads the new version's installer, checks it and starts it (the back end does all three). */
  async downloadAndRun(downloadUrl) {
    if (!downloadUrl) return;
    const { backend, showToast } = this.#options;
    this.#say("⏳ Téléchargement et lancement de la mise à jour…");
    showToast("Téléchargement de la mise à jour en cours…");
    try {
      await backend.updaterDownloadAndRun(downloadUrl);
    } catch (error) {
      const text = errorText(error);
      this.#say(`❌ ${text}`);
      showToast(`Impossible de télécharger la mise à jour : ${text}`);
      return;
    }
    this.#say("✅ Mise à jour lancée ! Suivez les étapes à l’écran.");
    showToast("Installeur de mise à jour lancé ! Suivez les étapes à l’écran.");
  }

  #say(text) {
    const line = this.#options.messageLine();
    if (line) line.textContent = text;
  }
}

/**
 * The settings' message line after the last check: empty before any check. A check that did not
 * reach the server says so: it must never read as "up to date".
 * @param {UpdateInfo|null} info
 */
function lastCheckMessage(info) {
  if (!info) return "";
  if (info.online === false) return UNREACHABLE_MESSAGE;
  return info.updateAvailable === true ? `✨ Version ${info.latestVersion} disponible !` : "✓ Votre logiciel est à jour.";
}

export { MAKER_SITE_HOST, MAKER_SITE_URL, UpdateFlow, errorText, lastCheckMessage, updateDialogHtml };
