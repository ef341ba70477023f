// The mail screen's rules without DOM: preferences, the list's filters, sorts and texts, folder
// order, message keys, attachments and the display-only rule marks.

/** The unified view's pseudo account id. */
const ALL_ACCOUNTS = "__ALL__";
const DEFAULT_LIMIT = 40;
const MAX_LIMIT = 400;
const LIMIT_STEP = 40;

/** The four categories, in their fixed order. */
const CATEGORIES = Object.freeze([
  Object.freeze({ key: "urgent", label: "Urgent", color: "#ef4444", icon: "🔴" }),
  Object.freeze({ key: "work", label: "Travail", color: "#2563eb", icon: "🔵" }),
  Object.freeze({ key: "personal", label: "Personnel", color: "#16a34a", icon: "🟢" }),
  Object.freeze({ key: "bills", label: "Factures", color: "#d97706", icon: "🟡" }),
]);

function categoryOf(key) {
  return CATEGORIES.find((category) => category.key === key) ?? null;
}

/** Seconds between new-mail checks; 0 means manual only. */
function checkIntervalSeconds(prefs) {
  const seconds = prefs?.checkIntervalSec;
  if (typeof seconds === "number" && Number.isFinite(seconds)) return seconds;
  const minutes = Number(prefs?.checkIntervalMin);
  if (minutes > 0) return minutes * 60;
  return 10;
}

/** The number of messages asked for per folder. */
function messageLimit(prefs) {
  const limit = Number(prefs?.messageLimit);
  return limit > 0 ? limit : DEFAULT_LIMIT;
}

/** The limit after "Charger les messages plus anciens (+40)". */
function grownLimit(prefs) {
  return Math.min(MAX_LIMIT, messageLimit(prefs) + LIMIT_STEP);
}

/** Messages asked of each account in the unified view. */
function unifiedLimit(limit, accountCount) {
  const base = Number(limit) > 0 ? Number(limit) : DEFAULT_LIMIT;
  return Math.max(15, Math.ceil(base / Math.max(1, accountCount)));
}

/** The unified view is shown only with the pseudo id and at least two accounts. */
function isUnified(activeAccountId, accounts) {
  return activeAccountId === ALL_ACCOUNTS && (accounts?.length ?? 0) >= 2;
}

/** An account's label: its email, or "Name (email)" when it has a distinct name. */
function accountLabel(account) {
  const email = String(account?.email ?? "").trim();
  const name = String(account?.name ?? "").trim();
  if (!name || name.toLowerCase() === email.toLowerCase()) return email;
  return `${name} (${email})`;
}

/** A message's key: its own account, else the active one, a colon and its uid. */
function messageKey(message, activeAccountId) {
  return `${message?.accountId || activeAccountId || ""}:${message?.uid}`;
}

const NAMED_ADDRESS = /^\s*"?([^"<]*?)"?\s*<([^>]*)>\s*$/;

/** The sender's display name as the list shows it. */
function senderName(from) {
  const whole = String(from ?? "").trim() || "(Inconnu)";
  const named = NAMED_ADDRESS.exec(whole);
  // A name left empty ("" <a@b.fr>) shows the address rather than the quotes.
  const name = (named ? named[1].trim() || named[2] : whole.replace(/^</, "").replace(/>$/, "")).trim();
  return name || whole;
}

/** Two letters for the avatar. */
function initials(displayName) {
  const words = String(displayName ?? "")
    .replace(/[^\p{L}\p{N}\s]/gu, " ")
    .split(/\s+/)
    .filter(Boolean);
  if (words.length === 0) return "?";
  if (words.length === 1) return [...words[0]].slice(0, 2).join("").toUpperCase();
  return ([...words[0]][0] + [...words[words.length - 1]][0]).toUpperCase();
}

/** The list's date text: the time today, day and month this year, else a two-digit date. */
function listDate(value, now = new Date()) {
  const date = new Date(value);
  if (!value || Number.isNaN(date.getTime())) return "";
  if (date.toDateString() === now.toDateString()) {
    return date.toLocaleTimeString("fr-FR", { hour: "2-digit", minute: "2-digit" });
  }
  if (date.getFullYear() === now.getFullYear()) {
    return date.toLocaleDateString("fr-FR", { day: "2-digit", month: "short" });
  }
  return date.toLocaleDateString("fr-FR", { day: "2-digit", month: "2-digit", year: "2-digit" });
}

/** The full local date and time of the reading pane. */
function fullDate(value) {
  const date = new Date(value);
  if (!value || Number.isNaN(date.getTime())) return "";
  return date.toLocaleString("fr-FR");
}

function hasAttachments(message) {
  return Boolean(message?.hasAttachments) || (Array.isArray(message?.attachments) && message.attachments.length > 0);
}

/**
 * The messages that stay under the filter and the search text.
 * @param {object[]} messages
 * @param {{filter: string, search: string, categories?: Record<string, string>, activeAccountId?: string}} view
 */
function filterMessages(messages, { filter = "all", search = "", categories = {}, activeAccountId = "" }) {
  const needle = String(search ?? "").trim().toLowerCase();
  return messages.filter((message) => {
    if (filter === "unread" && message.seen) return false;
    if (filter === "flagged" && !message.flagged) return false;
    if (filter === "att" && !hasAttachments(message)) return false;
    if (filter.startsWith("cat:") && categories?.[messageKey(message, activeAccountId)] !== filter.slice(4)) {
      return false;
    }
    if (needle) {
      const haystack = [message.from, message.subject, message.snippet].map((part) => String(part ?? "")).join(" ");
      if (!haystack.toLowerCase().includes(needle)) return false;
    }
    return true;
  });
}

function timeOf(message) {
  const time = new Date(message?.date).getTime();
  return Number.isNaN(time) ? 0 : time;
}

/** A sorted copy of the list. */
function sortMessages(messages, sortBy) {
  const list = [...messages];
  switch (sortBy) {
    case "date_asc":
      return list.sort((a, b) => timeOf(a) - timeOf(b));
    case "from":
      return list.sort((a, b) => senderName(a.from).localeCompare(senderName(b.from), "fr"));
    case "subject":
      return list.sort((a, b) => String(a.subject ?? "").localeCompare(String(b.subject ?? ""), "fr"));
    default:
      return list.sort((a, b) => timeOf(b) - timeOf(a));
  }
}

/**
 * The folder column's order: the inbox first, then the user's order, then the server's.
 * @param {object[]} folders
 * @param {string[]|undefined} userOrder
 */
function orderFolders(folders, userOrder) {
  const order = Array.isArray(userOrder) ? userOrder : [];
  const inbox = folders.filter((folder) => folder.specialUse === "\\Inbox");
  const rest = folders.filter((folder) => folder.specialUse !== "\\Inbox");
  const known = rest
    .filter((folder) => order.includes(folder.path))
    .sort((a, b) => order.indexOf(a.path) - order.indexOf(b.path));
  const others = rest.filter((folder) => !order.includes(folder.path));
  return [...inbox, ...known, ...others];
}

/** Indentation level (0 to 3) and the name shown for a folder of the column. */
function folderDisplay(folder) {
  if (folder.specialUse) return { level: 0, name: String(folder.name ?? folder.path ?? "") };
  const path = String(folder.path ?? "");
  const level = Math.min(3, (path.match(/\//g) ?? []).length);
  const name = String(folder.name ?? path);
  return { level, name: level > 0 ? name.slice(name.lastIndexOf("/") + 1) : name };
}

/** The order after dropping the folder `dragged` on `target`. */
function reorderFolders(shownPaths, dragged, target) {
  const without = shownPaths.filter((path) => path !== dragged);
  const at = without.indexOf(target);
  if (at < 0) return [...without, dragged];
  return [...without.slice(0, at), dragged, ...without.slice(at)];
}

/** The archive folder's path, or null when the account has none. */
function archiveFolder(folders) {
  const found = folders.find((folder) => {
    const name = String(folder.name ?? "").toLowerCase();
    return folder.specialUse === "\\Archive" || name === "archive" || name === "archives";
  });
  return found ? found.path : null;
}

const DANGEROUS_EXTENSIONS = /\.(exe|bat|cmd|msi|ps1|vbs|js|scr|hta|com|jar|pif)$/i;

/** True for an attachment name that ends in a program's extension. */
function isDangerousAttachment(filename) {
  return DANGEROUS_EXTENSIONS.test(String(filename ?? "").trim());
}

/**
 * The name proposed to the save dialog: the last path segment only, without control characters,
 * so that a message cannot choose the folder it is written to.
 */
function attachmentSaveName(filename) {
  const text = String(filename ?? "");
  const base = text
    .slice(Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) + 1)
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u001f\u007f]/g, "")
    .trim();
  return base && base !== "." && base !== ".." ? base : "piece-jointe";
}

/** The file name shown on an attachment chip of the compose window. */
function pathBaseName(path) {
  const text = String(path ?? "");
  return text.slice(Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) + 1);
}

/**
 * Marks as flagged (display only) every message whose sender and subject contain a rule's
 * keyword. Returns a new list.
 */
function markByRules(messages, rules) {
  const keywords = (Array.isArray(rules) ? rules : [])
    .map((rule) => String(rule?.keyword ?? "").toLowerCase())
    .filter(Boolean);
  if (keywords.length === 0) return messages;
  return messages.map((message) => {
    const text = `${message.from ?? ""} ${message.subject ?? ""}`.toLowerCase();
    return keywords.some((keyword) => text.includes(keyword)) ? { ...message, flagged: true } : message;
  });
}

/** The number of unseen messages of a list. */
function unseenCount(messages) {
  return messages.filter((message) => !message.seen).length;
}

/** "id|folder|messages|uidnext": changes when mail arrives or leaves, or another folder is shown. */
function statusSignature(accountId, folder, status) {
  return [accountId, folder, status?.messages, status?.uidnext].join("|");
}

/**
 * What a new-mail check found, from the previous check and this one ({accountId, folder, status}).
 * Any change of the signature asks for a refresh; only a message that arrived in the same folder
 * (the next uid moved on) is news: a deletion or a switch to another folder is not.
 * @returns {{signature: string, changed: boolean, arrived: boolean}}
 */
function statusChange(previous, current) {
  const signature = statusSignature(current.accountId, current.folder, current.status);
  const changed = previous !== null && previous.signature !== signature;
  const sameFolder = previous !== null && previous.accountId === current.accountId && previous.folder === current.folder;
  const arrived = changed && sameFolder && Number(current.status?.uidnext) > Number(previous.status?.uidnext);
  return { signature, changed, arrived };
}

/** Two copies of one message: same uid, and same account when both carry one. */
function sameMessage(a, b) {
  if (!a || !b || a.uid !== b.uid) return false;
  return !(a.accountId && b.accountId) || a.accountId === b.accountId;
}

/** The identity a delegate gives the "De :" field. */
function delegateIdentity(delegate) {
  const email = String(delegate?.email ?? "");
  const name = String(delegate?.name ?? "");
  return name ? `${name} <${email}>` : email;
}

export {
  ALL_ACCOUNTS,
  CATEGORIES,
  accountLabel,
  archiveFolder,
  attachmentSaveName,
  categoryOf,
  checkIntervalSeconds,
  delegateIdentity,
  filterMessages,
  folderDisplay,
  fullDate,
  grownLimit,
  hasAttachments,
  initials,
  isDangerousAttachment,
  isUnified,
  listDate,
  markByRules,
  messageKey,
  messageLimit,
  orderFolders,
  pathBaseName,
  reorderFolders,
  sameMessage,
  senderName,
  sortMessages,
  statusChange,
  statusSignature,
  unifiedLimit,
  unseenCount,
};
