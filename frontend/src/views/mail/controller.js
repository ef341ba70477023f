// The mail view's state and its work with the back end: refresh, the new-mail timer, the badge,
// opening a message and the actions on it. Drawing is screen.js's job; dialogs have their files.
import {
  ALL_ACCOUNTS,
  archiveFolder,
  attachmentSaveName,
  checkIntervalSeconds,
  isUnified,
  markByRules,
  messageKey,
  messageLimit,
  sameMessage,
  statusChange,
  unifiedLimit,
  unseenCount,
} from "./mail-logic.js";

const UNIFIED_FOLDER = Object.freeze({ path: "INBOX", name: "Toutes les boîtes (Réception)", specialUse: "\\Inbox" });

/** The text of a rejection: the back end's own text, else the error's message. */
function errorText(error) {
  if (typeof error === "string") return error;
  return String(error?.message ?? error);
}

class MailController {
  /** @type {import("../../shell/shell.js").ViewContext} */
  ctx;
  state = {
    accounts: [],
    activeAccountId: "",
    folders: [],
    activeFolder: "INBOX",
    messages: [],
    selectedMsg: null,
    search: "",
    filter: "all",
    loading: false,
    lastError: "",
  };
  /** Keys of the messages whose remote images the user allowed, for the life of the page. */
  allowedImages = new Set();
  /** True while a message body is being fetched for the pane. */
  opening = false;
  /** The last new-mail check: account, folder, status and its signature. */
  #lastCheck = null;
  #checking = false;
  #timer = null;
  #draw = () => {};
  /** Dialog openers, set by the view (compose, lists, rules, delegation, account, preferences). */
  dialogs = {};

  constructor(ctx) {
    this.ctx = ctx;
  }

  /** @param {() => void} draw */
  setDrawer(draw) {
    this.#draw = draw;
  }

  get backend() {
    return this.ctx.backend;
  }

  get prefs() {
    return this.ctx.state.mailPrefs;
  }

  render() {
    try {
      this.#draw();
    } catch (error) {
      console.error("drawing mail:", error);
    }
  }

  toast(text) {
    this.ctx.showToast(text);
  }

  savePrefs() {
    return this.backend.storeSet("mail_prefs", this.prefs).catch(() => {});
  }

  saveDrafts() {
    return this.backend.storeSet("mail_drafts", this.ctx.state.mailDrafts).catch(() => {});
  }

  get unified() {
    return isUnified(this.state.activeAccountId, this.state.accounts);
  }

  accountById(id) {
    return this.state.accounts.find((account) => account.id === id) ?? null;
  }

  /** The account the toolbar, the compose window and the own-address checks use. */
  currentAccount() {
    const { accounts, activeAccountId, selectedMsg } = this.state;
    if (this.unified) return this.accountById(selectedMsg?.accountId) ?? accounts[0] ?? null;
    return this.accountById(activeAccountId);
  }

  /** The account a message's actions use. */
  actionAccountId(message) {
    if (message?.accountId) return message.accountId;
    if (this.unified) return this.state.accounts[0]?.id ?? "";
    return this.state.activeAccountId;
  }

  actionFolder(message) {
    return message?.folder || this.state.activeFolder;
  }

  keyOf(message) {
    return messageKey(message, this.state.activeAccountId);
  }

  // ---- refresh, badge and timer -------------------------------------------------------------

  setBadge(count) {
    const badge = document.getElementById("navMailBadge");
    if (!badge) return;
    badge.textContent = String(count);
    badge.style.display = count > 0 ? "inline-block" : "none";
  }

  async refresh(reloadFolders = false) {
    const s = this.state;
    let accounts;
    try {
      accounts = await this.backend.mailGetAccounts();
    } catch {
      accounts = [];
    }
    s.accounts = Array.isArray(accounts) ? accounts : [];
    if (s.accounts.length === 0) {
      Object.assign(s, { activeAccountId: "", folders: [], messages: [], lastError: "" });
      this.setBadge(0);
      this.render();
      this.restartTimer();
      return;
    }
    if (!this.unified && !this.accountById(s.activeAccountId)) s.activeAccountId = s.accounts[0].id;
    s.loading = true;
    s.lastError = "";
    this.render();
    try {
      let list = this.unified ? await this.#fetchUnified() : await this.#fetchOne(reloadFolders);
      list = markByRules(list, this.prefs.rules);
      s.messages = list;
      this.setBadge(unseenCount(list));
    } catch (error) {
      s.lastError = errorText(error);
    } finally {
      s.loading = false;
      this.render();
      this.restartTimer();
    }
  }

  async #fetchUnified() {
    const s = this.state;
    s.folders = [{ ...UNIFIED_FOLDER }];
    s.activeFolder = "INBOX";
    const limit = unifiedLimit(this.prefs.messageLimit, s.accounts.length);
    const results = await Promise.allSettled(
      s.accounts.map((account) => this.backend.mailFetchMessages(account.id, "INBOX", limit)),
    );
    const list = [];
    let firstFailure = null;
    results.forEach((result, i) => {
      const account = s.accounts[i];
      if (result.status === "rejected") {
        firstFailure ??= result.reason;
        return;
      }
      for (const message of Array.isArray(result.value) ? result.value : []) {
        list.push({ ...message, accountId: account.id, accountEmail: account.email });
      }
    });
    if (list.length === 0 && firstFailure !== null) throw firstFailure;
    return list.sort((a, b) => (new Date(b.date).getTime() || 0) - (new Date(a.date).getTime() || 0));
  }

  async #fetchOne(reloadFolders) {
    const s = this.state;
    if (reloadFolders || s.folders.length === 0) {
      const folders = await this.backend.mailListFolders(s.activeAccountId);
      s.folders = Array.isArray(folders) ? folders : [];
      if (!s.folders.some((folder) => folder.path === s.activeFolder)) s.activeFolder = s.folders[0]?.path ?? "INBOX";
    }
    const account = this.accountById(s.activeAccountId);
    const messages = await this.backend.mailFetchMessages(s.activeAccountId, s.activeFolder, messageLimit(this.prefs));
    return (Array.isArray(messages) ? messages : []).map((message) => ({
      ...message,
      accountId: s.activeAccountId,
      accountEmail: account?.email ?? "",
    }));
  }

  /** Clears the timer and starts it again when the interval and the shown account allow it. */
  restartTimer() {
    if (this.#timer !== null) clearInterval(this.#timer);
    this.#timer = null;
    const seconds = checkIntervalSeconds(this.prefs);
    const { activeAccountId } = this.state;
    if (seconds > 0 && activeAccountId && activeAccountId !== ALL_ACCOUNTS) {
      this.#timer = setInterval(() => this.#tick(), seconds * 1000);
    }
  }

  async #tick() {
    const s = this.state;
    if (!s.activeAccountId || this.unified || s.loading || this.#checking) return;
    this.#checking = true;
    try {
      const folder = s.activeFolder || "INBOX";
      const status = await this.backend.mailCheckStatus(s.activeAccountId, folder);
      const check = { accountId: s.activeAccountId, folder, status };
      const { signature, changed, arrived } = statusChange(this.#lastCheck, check);
      this.#lastCheck = { ...check, signature };
      if (changed) {
        if (arrived) this.toast("📩 Nouveau message reçu !");
        this.refresh(false);
      } else {
        this.setBadge(Number(status?.unseen) || 0);
      }
    } catch {
      // A failed check says nothing; the next tick tries again.
    } finally {
      this.#checking = false;
    }
  }

  // ---- navigation -----------------------------------------------------------------------------

  switchAccount(id) {
    Object.assign(this.state, { activeAccountId: id, folders: [], selectedMsg: null });
    return this.refresh(true);
  }

  chooseFolder(path) {
    Object.assign(this.state, { activeFolder: path, selectedMsg: null });
    return this.refresh(false);
  }

  // ---- one message ----------------------------------------------------------------------------

  /** Fetches a message's body into the pane, and opens the enlarged reader when asked. */
  async openMessage(message, { enlarged = false } = {}) {
    const accountId = this.actionAccountId(message);
    const folder = this.actionFolder(message);
    if (!enlarged) {
      this.opening = true;
      this.render();
    }
    let body;
    try {
      body = await this.backend.mailFetchBody(accountId, folder, message.uid);
    } catch (error) {
      this.opening = false;
      this.toast(`Impossible de charger ce message : ${errorText(error)}`);
      this.render();
      return;
    }
    this.opening = false;
    for (const entry of this.state.messages) if (sameMessage(entry, message)) entry.seen = true;
    this.setBadge(unseenCount(this.state.messages));
    const account = this.accountById(accountId);
    this.state.selectedMsg = {
      ...body,
      folder: body?.folder || folder,
      accountId,
      accountEmail: account?.email ?? message.accountEmail ?? "",
    };
    this.render();
    if (enlarged) this.dialogs.enlarged?.(this.state.selectedMsg);
  }

  /** Takes a message out of the list, and out of the pane when it is the one shown. */
  removeFromView(message) {
    const s = this.state;
    s.messages = s.messages.filter((entry) => !sameMessage(entry, message));
    if (sameMessage(s.selectedMsg, message)) s.selectedMsg = null;
  }

  /** Moves a message; true when the server moved it. */
  async moveMessage(message, target, { accountId = this.actionAccountId(message), from = this.actionFolder(message) } = {}) {
    await this.backend.mailMove(accountId, from, target, message.uid);
    this.removeFromView(message);
  }

  folderName(path) {
    return this.state.folders.find((folder) => folder.path === path)?.name ?? path;
  }

  async archive(message) {
    const accountId = this.actionAccountId(message);
    let target = archiveFolder(this.state.folders);
    if (!target) {
      target = "Archives";
      try {
        await this.backend.mailCreateFolder(accountId, target);
      } catch {
        // The folder may exist already under that name; the move says whether it does.
      }
    }
    try {
      await this.moveMessage(message, target, { accountId });
      this.toast("📦 Message archivé !");
    } catch (error) {
      this.toast(`Impossible d’archiver : ${errorText(error)}`);
    }
    this.render();
  }

  async toggleSeen(message) {
    const seen = !message.seen;
    try {
      await this.backend.mailSetSeen(this.actionAccountId(message), this.actionFolder(message), message.uid, seen);
    } catch (error) {
      this.toast(`Impossible de modifier le statut Lu/Non lu : ${errorText(error)}`);
      return;
    }
    this.#updateCopies(message, { seen });
    this.setBadge(unseenCount(this.state.messages));
    this.toast(seen ? "✓ Marqué comme lu" : "📩 Marqué comme non lu");
    this.render();
  }

  async toggleFlag(message) {
    const flagged = !message.flagged;
    try {
      await this.backend.mailToggleFlag(this.actionAccountId(message), this.actionFolder(message), message.uid, flagged);
    } catch {
      return;
    }
    this.#updateCopies(message, { flagged });
    this.render();
  }

  #updateCopies(message, change) {
    const s = this.state;
    for (const entry of s.messages) if (sameMessage(entry, message)) Object.assign(entry, change);
    if (sameMessage(s.selectedMsg, message)) Object.assign(s.selectedMsg, change);
  }

  /** Deletes after the confirmation the preferences ask for; true when it was deleted. */
  async deleteMessage(message) {
    if (this.prefs.confirmDelete !== false && !(await window.confirm("Supprimer ce message ?"))) return false;
    try {
      await this.backend.mailDelete(this.actionAccountId(message), this.actionFolder(message), message.uid);
    } catch {
      return false;
    }
    this.removeFromView(message);
    this.render();
    return true;
  }

  setCategory(message, key) {
    const categories = { ...(this.prefs.categories ?? {}) };
    const messageKeyText = this.keyOf(message);
    if (key) categories[messageKeyText] = key;
    else delete categories[messageKeyText];
    this.prefs.categories = categories;
    this.savePrefs();
    this.render();
  }

  allowImages(message) {
    this.allowedImages.add(this.keyOf(message));
  }

  imagesBlocked(message) {
    return this.prefs.blockRemoteImages !== false && !this.allowedImages.has(this.keyOf(message));
  }

  /** Saves one attachment through the save dialog; true when it was written. */
  async saveAttachment(attachment) {
    const path = await this.backend.saveFilePath(attachmentSaveName(attachment?.filename));
    if (!path) return false;
    try {
      await this.backend.writeBase64File(path, String(attachment?.contentBase64 ?? ""));
    } catch (error) {
      this.toast(`Impossible d’enregistrer la pièce jointe : ${errorText(error)}`);
      return false;
    }
    return true;
  }

  async openEmlChoice() {
    const [path] = await this.backend.pickFile([{ name: "E-mail (.eml)", extensions: ["eml"] }]);
    if (!path) return;
    try {
      this.state.selectedMsg = await this.backend.mailOpenEml(path);
    } catch {
      return;
    }
    this.render();
  }

  async createFolder() {
    const answer = window.prompt("Nom du nouveau dossier (ex. Factures ou Pro/Clients) :");
    const name = String(answer ?? "").trim();
    if (!name) return;
    try {
      await this.backend.mailCreateFolder(this.state.activeAccountId, name);
    } catch (error) {
      this.toast(`Impossible de créer le dossier : ${errorText(error)}`);
      return;
    }
    this.toast(`Dossier « ${name} » créé !`);
    this.state.folders = [];
    await this.refresh(true);
  }

  async loadOlder() {
    this.prefs.messageLimit = Math.min(400, messageLimit(this.prefs) + 40);
    this.savePrefs();
    this.toast(`Chargement des ${this.prefs.messageLimit} derniers messages…`);
    await this.refresh(false);
  }
}

export { MailController, errorText };
