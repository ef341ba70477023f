// Draws the mail screen from the controller's state: toolbar, error banner, folder column, message
// list and reading pane. Every outside text goes in as text.
import { button, el } from "../../services/dom.js";
import {
  ALL_ACCOUNTS,
  CATEGORIES,
  accountLabel,
  categoryOf,
  checkIntervalSeconds,
  delegateIdentity,
  filterMessages,
  folderDisplay,
  hasAttachments,
  initials,
  listDate,
  messageLimit,
  orderFolders,
  reorderFolders,
  sameMessage,
  senderName,
  sortMessages,
} from "./mail-logic.js";
import { readingPane } from "./pane.js";

const UID_TYPE = "application/x-vone-uid";
const ACC_TYPE = "application/x-vone-acc";
const FOLDER_TYPE = "application/x-vone-folder";

const FOLDER_ICONS = Object.freeze({
  "\\Inbox": "📥", "\\Drafts": "📝", "\\Sent": "📤", "\\Junk": "🚫", "\\Archive": "📦", "\\Trash": "🗑",
});

function select(attributes, options, value, onChange) {
  const node = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select", ...attributes }));
  for (const [optionValue, label] of options) node.append(el("option", { value: optionValue }, label));
  node.value = value;
  node.addEventListener("change", () => onChange(node.value));
  return node;
}

/** @param {import("./controller.js").MailController} m */
function drawScreen(section, m) {
  const s = m.state;
  if (s.accounts.length === 0 && !s.selectedMsg) {
    section.replaceChildren(welcome(m));
    return;
  }
  const prefs = m.prefs;
  const paneMode = ["right", "bottom", "off"].includes(prefs.readingPane) ? prefs.readingPane : "right";
  const density = ["compact", "normal", "comfortable"].includes(prefs.density) ? prefs.density : "normal";
  const listBox = el("div", { class: "mail-list-body" });
  const countBox = el("span", { class: "mail-list-count" });
  const fillList = () => fillMessageList(listBox, countBox, m, paneMode, density);
  fillList();
  const panes = el("div", { class: `mail-panes mail-pane-${paneMode} mail-dens-${density}` },
    folderColumn(m),
    listColumn(m, listBox, countBox),
    paneMode === "off" ? null : readingPane(m),
  );
  section.replaceChildren(
    el("div", { class: "mail-view" }, toolbar(m, fillList), s.lastError ? errorBanner(m) : null, panes),
  );
}

function welcome(m) {
  return el("div", { class: "mail-welcome vone-card" },
    el("h2", {}, "Messagerie"),
    el("p", {}, "Configurez une boîte mail (Gmail, Orange, Free, SFR, LaPoste, iCloud, Outlook ou IMAP/SMTP personnalisé) pour relever et envoyer vos messages localement."),
    el("div", { class: "mail-welcome-actions" },
      button("Ajouter un compte e-mail", { class: "vone-btn vone-btn-primary", id: "mailAddFirst" }, () => m.dialogs.account?.(null)),
      button("Ouvrir un .eml", { id: "mailOpenEmlFirst" }, () => m.openEmlChoice()),
    ),
  );
}

function toolbar(m, fillList) {
  const s = m.state;
  const prefs = m.prefs;
  const accountOptions = [];
  if (s.accounts.length >= 2) accountOptions.push([ALL_ACCOUNTS, `Toutes les boîtes (${s.accounts.length})`]);
  for (const account of s.accounts) accountOptions.push([account.id, accountLabel(account)]);
  const current = m.currentAccount();
  const search = /** @type {HTMLInputElement} */ (el("input", {
    type: "search", class: "vone-input mail-search", placeholder: "Rechercher…", "aria-label": "Rechercher…",
  }));
  search.value = s.search;
  search.addEventListener("input", () => {
    s.search = search.value;
    fillList();
  });
  const seconds = checkIntervalSeconds(prefs);
  const rulesCount = Array.isArray(prefs.rules) ? prefs.rules.length : 0;
  return el("div", { class: "mail-toolbar" },
    button("Nouveau", { class: "vone-btn vone-btn-primary", id: "mailNew" }, () => m.dialogs.compose?.({})),
    button(s.loading ? "Synchro…" : "Actualiser", { id: "mailRefresh", title: "Synchroniser les messages" }, () => m.refresh(true)),
    s.accounts.length > 0
      ? select({ id: "mailAccountSelect", title: "Changer de boîte mail" }, accountOptions, s.activeAccountId, (value) => m.switchAccount(value))
      : null,
    current ? button("Compte", { id: "mailEditAccount", title: "Modifier ce compte mail" }, () => m.dialogs.account?.(current)) : null,
    button("+ Boîte", { id: "mailAddAccount", title: "Ajouter une adresse e-mail" }, () => m.dialogs.account?.(null)),
    search,
    seconds > 0 && seconds <= 15 ? el("span", { class: "vone-local-pill mail-live", title: "Actualisation en direct" }, "En direct") : null,
    prefs.outOfOffice?.enabled ? el("span", { class: "vone-pill mail-away" }, "Absence") : null,
    button(`Règles (${rulesCount})`, { id: "mailRules", title: "Règles de tri automatique" }, () => m.dialogs.rules?.()),
    button("Délégation", { id: "mailDelegation", title: "Boîtes déléguées et absence du bureau" }, () => m.dialogs.delegation?.()),
    button(".eml", { id: "mailOpenEml", title: "Ouvrir un fichier .eml" }, () => m.openEmlChoice()),
    button("⚙️", { id: "mailSettings", title: "Paramètres de messagerie" }, () => m.dialogs.prefs?.("accounts")),
  );
}

function errorBanner(m) {
  const current = m.currentAccount();
  return el("div", { class: "mail-error-banner", role: "alert" },
    el("span", {}, el("b", {}, "Connexion impossible :"), " ", m.state.lastError),
    el("span", { class: "mail-error-actions" },
      button("Corriger le mot de passe", { id: "mailFixPassword" }, () => m.dialogs.account?.(current, { focusPassword: true })),
      button("Réessayer", { id: "mailRetry" }, () => m.refresh(true)),
    ),
  );
}

// ---- folder column --------------------------------------------------------------------------

function section(title, attributes, ...children) {
  return el("div", { class: "mail-side-section", ...attributes }, ...children);
}

function sectionHead(title, extra, headAttributes = {}) {
  return el("div", { class: "mail-side-head", ...headAttributes }, el("span", {}, title), extra ?? null);
}

function sideEntry(label, attributes, onClick, ...extra) {
  const entry = el("div", { class: "mail-side-entry", role: "button", tabindex: "0", ...attributes },
    el("span", { class: "mail-side-label" }, label), ...extra);
  entry.addEventListener("click", onClick);
  entry.addEventListener("keydown", (event) => {
    if (event.key === "Enter") onClick(event);
  });
  return entry;
}

function folderColumn(m) {
  const s = m.state;
  const prefs = m.prefs;
  const column = el("nav", { class: "mail-folders", "aria-label": "Dossiers" });

  if (s.accounts.length >= 2) {
    const add = button("+", { class: "vone-btn vone-btn-ghost mail-mini", title: "Ajouter une adresse e-mail" }, () => m.dialogs.account?.(null));
    const entries = [sideEntry("Toutes les boîtes", { class: `mail-side-entry${m.unified ? " active" : ""}`, "data-account": ALL_ACCOUNTS },
      () => !m.unified && m.switchAccount(ALL_ACCOUNTS))];
    for (const account of s.accounts) {
      const email = String(account.email ?? "");
      const configure = button("⚙", { class: "vone-btn vone-btn-ghost mail-mini", title: `Configurer ${email}` }, (event) => {
        event.stopPropagation();
        m.dialogs.account?.(account);
      });
      const active = !m.unified && s.activeAccountId === account.id;
      entries.push(sideEntry(String(account.name || email), { class: `mail-side-entry${active ? " active" : ""}`, title: email, "data-account": account.id },
        () => !active && m.switchAccount(account.id), configure));
    }
    column.append(section("COMPTES", {}, sectionHead("COMPTES", add), ...entries));
  }

  const ordered = orderFolders(s.folders, prefs.folderOrder?.[s.activeAccountId]);
  const pinned = new Set(prefs.favoriteFolders?.[s.activeAccountId] ?? []);
  const favourites = ordered.filter((folder) => pinned.has(folder.path));
  if (favourites.length > 0 && !m.unified) {
    column.append(section("FAVORIS", {}, sectionHead("FAVORIS"), ...favourites.map((folder) => folderEntry(m, folder, ordered, pinned, false))));
  }
  const addFolder = m.unified
    ? null
    : button("+", { class: "vone-btn vone-btn-ghost mail-mini", id: "mailNewFolder", title: "Créer un nouveau dossier" }, () => m.createFolder());
  column.append(section("DOSSIERS", { id: "mailFolderList" },
    sectionHead("DOSSIERS", addFolder, { title: "Glissez un message sur un dossier pour le déplacer" }),
    ...ordered.map((folder) => folderEntry(m, folder, ordered, pinned, !m.unified))));

  const drafts = m.ctx.state.mailDrafts.length;
  const outbox = m.ctx.state.mailOutbox.length;
  column.append(section("LOCAL", {}, sectionHead("LOCAL"),
    sideEntry("Brouillons locaux", { id: "mailDraftsEntry" }, () => m.dialogs.drafts?.(), el("span", { class: "mail-count" }, String(drafts))),
    sideEntry("Boîte d’envoi", { id: "mailOutboxEntry" }, () => m.dialogs.outbox?.(),
      el("span", { class: `mail-count${outbox > 0 ? " mail-count-warn" : ""}` }, String(outbox))),
  ));

  column.append(section("CATÉGORIES", {}, sectionHead("CATÉGORIES"),
    ...CATEGORIES.map((category) => sideEntry(`${category.icon} ${category.label}`,
      { class: `mail-side-entry${s.filter === `cat:${category.key}` ? " active" : ""}`, "data-category": category.key },
      () => {
        s.filter = `cat:${category.key}`;
        m.render();
      }))));

  const delegates = Array.isArray(prefs.delegates) ? prefs.delegates : [];
  if (delegates.length > 0) {
    column.append(section("DÉLÉGATION", {}, sectionHead("DÉLÉGATION"),
      ...delegates.map((delegate) => sideEntry(String(delegate.name || delegate.email), { title: String(delegate.email ?? "") }, () => {
        if (delegate.permission === "read_only") m.toast(`Boîte déléguée ${delegate.email} en lecture seule.`);
        else m.dialogs.compose?.({ fromOverride: delegateIdentity(delegate) });
      }))));
  }
  return column;
}

function folderEntry(m, folder, ordered, pinned, draggable) {
  const s = m.state;
  const { level, name } = folderDisplay(folder);
  const isPinned = pinned.has(folder.path);
  const pin = button(isPinned ? "★" : "☆", {
    class: "vone-btn vone-btn-ghost mail-mini mail-pin", title: isPinned ? "Retirer des Favoris" : "Épingler en Favori",
  }, (event) => {
    event.stopPropagation();
    const favourites = { ...(m.prefs.favoriteFolders ?? {}) };
    const list = new Set(favourites[s.activeAccountId] ?? []);
    if (list.has(folder.path)) list.delete(folder.path);
    else list.add(folder.path);
    favourites[s.activeAccountId] = [...list];
    m.prefs.favoriteFolders = favourites;
    m.savePrefs();
    m.render();
  });
  const entry = sideEntry(name, {
    class: `mail-side-entry mail-folder${folder.path === s.activeFolder ? " active" : ""}`,
    "data-path": folder.path,
    title: folder.path,
    style: `padding-left:${10 + level * 10}px`,
  }, () => m.chooseFolder(folder.path), m.unified ? null : pin);
  entry.prepend(el("span", { class: "mail-folder-icon", "aria-hidden": "true" }, FOLDER_ICONS[folder.specialUse] ?? "📁"));
  if (!draggable) return entry;
  entry.draggable = true;
  entry.addEventListener("dragstart", (event) => event.dataTransfer?.setData(FOLDER_TYPE, folder.path));
  entry.addEventListener("dragover", (event) => {
    event.preventDefault();
    entry.classList.add("mail-drop-target");
  });
  entry.addEventListener("dragleave", () => entry.classList.remove("mail-drop-target"));
  entry.addEventListener("drop", (event) => {
    event.preventDefault();
    entry.classList.remove("mail-drop-target");
    dropOnFolder(m, event.dataTransfer, folder, ordered);
  });
  return entry;
}

async function dropOnFolder(m, data, folder, ordered) {
  const s = m.state;
  if (!data) return;
  const dragged = data.getData(FOLDER_TYPE);
  if (dragged) {
    const order = reorderFolders(ordered.map((entry) => entry.path), dragged, folder.path);
    m.prefs.folderOrder = { ...(m.prefs.folderOrder ?? {}), [s.activeAccountId]: order };
    m.savePrefs();
    m.render();
    return;
  }
  const uid = Number(data.getData(UID_TYPE));
  if (!(uid > 0) || folder.path === s.activeFolder) return;
  const accountId = data.getData(ACC_TYPE) || s.activeAccountId;
  const message = s.messages.find((entry) => entry.uid === uid && (!entry.accountId || entry.accountId === accountId)) ?? { uid, accountId };
  try {
    await m.moveMessage(message, folder.path, { accountId, from: s.activeFolder });
    m.toast(`Message déplacé vers ${folder.name ?? folder.path}`);
  } catch (error) {
    m.toast(`Erreur de déplacement : ${typeof error === "string" ? error : String(error?.message ?? error)}`);
  }
  m.render();
}

// ---- message list ---------------------------------------------------------------------------

const FILTER_PILLS = Object.freeze([
  ["all", "Tous", null],
  ["unread", "Non lus", null],
  ["flagged", "⭐", "Messages importants"],
  ["att", "📎", "Avec pièces jointes"],
]);

function listColumn(m, listBox, countBox) {
  const s = m.state;
  const prefs = m.prefs;
  const savePref = (field) => (value) => {
    prefs[field] = value;
    m.savePrefs();
    m.render();
  };
  const folder = s.folders.find((entry) => entry.path === s.activeFolder);
  const pills = FILTER_PILLS.map(([key, label, title]) => {
    const pill = button(label, {
      class: `vone-btn mail-filter${s.filter === key ? " active" : ""}`, "data-filter": key, ...(title ? { title } : {}),
    }, () => {
      s.filter = key;
      m.render();
    });
    return pill;
  });
  return el("section", { class: "mail-list" },
    el("div", { class: "mail-list-head" },
      el("div", { class: "mail-list-title" }, el("b", {}, folder?.name ?? "Boîte de réception"), " ", countBox),
      el("div", { class: "mail-filters" }, ...pills),
      el("div", { class: "mail-list-options" },
        select({ class: "vone-select mail-sort", title: "Trier les messages" },
          [["date_desc", "Récents"], ["date_asc", "Anciens"], ["from", "Expéditeur"], ["subject", "Objet"]],
          prefs.sortBy ?? "date_desc", savePref("sortBy")),
        select({ class: "vone-select mail-density", title: "Densité d’affichage" },
          [["compact", "Compact"], ["normal", "Normal"], ["comfortable", "Aéré"]], prefs.density ?? "normal", savePref("density")),
        select({ class: "vone-select mail-layout", title: "Disposition" },
          [["right", "Droite"], ["bottom", "Bas"], ["off", "Liste"]], prefs.readingPane ?? "right", savePref("readingPane")),
      ),
    ),
    listBox,
  );
}

function fillMessageList(listBox, countBox, m, paneMode, density) {
  const s = m.state;
  const shown = sortMessages(
    filterMessages(s.messages, {
      filter: s.filter, search: s.search, categories: m.prefs.categories ?? {}, activeAccountId: s.activeAccountId,
    }),
    m.prefs.sortBy,
  );
  countBox.textContent = `(${shown.length})`;
  const rows = shown.map((message) => messageRow(m, message, paneMode, density));
  if (rows.length === 0) {
    rows.push(el("p", { class: "mail-empty" }, s.loading ? "Synchronisation des messages…" : "Aucun message dans cette vue."));
  }
  if (s.messages.length >= messageLimit(m.prefs)) {
    rows.push(button("Charger les messages plus anciens (+40)", { class: "vone-btn mail-more" }, () => m.loadOlder()));
  }
  listBox.replaceChildren(...rows);
}

function messageRow(m, message, paneMode, density) {
  const s = m.state;
  const name = senderName(message.from);
  const category = categoryOf(m.prefs.categories?.[m.keyOf(message)]);
  const row = el("div", {
    class: `mail-row${message.seen ? "" : " unread"}${sameMessage(s.selectedMsg, message) ? " active" : ""}`,
    role: "button", tabindex: "0", draggable: "true", "data-uid": String(message.uid),
  },
    el("div", { class: "mail-avatar", "aria-hidden": "true" }, initials(name)),
    el("div", { class: "mail-row-main" },
      el("div", { class: "mail-row-top" },
        message.seen ? null : el("span", { class: "mail-dot", "aria-label": "Non lu" }),
        el("span", { class: "mail-from" }, name),
        message.flagged ? el("span", { class: "mail-star", title: "Important" }, "⭐") : null,
        hasAttachments(message) ? el("span", { class: "mail-clip", title: "Contient une pièce jointe" }, "📎") : null,
        el("span", { class: "mail-date" }, listDate(message.date)),
      ),
      el("div", { class: "mail-subject" }, String(message.subject ?? "")),
      el("div", { class: "mail-tags" },
        m.unified ? el("span", { class: "mail-tag mail-account-tag" }, String(message.accountEmail ?? "").split("@")[0]) : null,
        category ? el("span", { class: "mail-tag", style: `background:${category.color}` }, category.label) : null,
      ),
      density === "compact" ? null : el("div", { class: "mail-snippet" }, String(message.snippet ?? "")),
    ),
  );
  row.addEventListener("click", () => m.openMessage(message, { enlarged: paneMode === "off" }));
  row.addEventListener("dblclick", () => m.openMessage(message, { enlarged: true }));
  row.addEventListener("keydown", (event) => {
    if (event.key === "Enter") m.openMessage(message, { enlarged: paneMode === "off" });
  });
  row.addEventListener("dragstart", (event) => {
    event.dataTransfer?.setData(UID_TYPE, String(message.uid));
    event.dataTransfer?.setData(ACC_TYPE, String(message.accountId ?? ""));
  });
  return row;
}

export { drawScreen };
