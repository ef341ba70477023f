// The writing side without DOM: signatures, the compose window's first body, the send payload,
// the drafts list, the outbox entry and the run of the sorting rules.
import { escapeHtml } from "../../services/format.js";

const SIGNATURE_SEPARATOR = "\n\n--\n";
const QUOTE_HEAD = "\n\n--- Message précédent ---\n";
const MAX_DRAFTS = 30;
const ATTACHMENT_MENTION = /(pi[eè]ce\s*jointe|ci-?joint|fichier\s*joint|attach(ed|ment))/i;
const HTML_BODY_STYLE = "font-family:Segoe UI,Arial,sans-serif;font-size:14.5px;line-height:1.6;color:#0f172a;";

/**
 * The account's signature texts and whether this window adds them.
 * @returns {{plain: string, html: string, wanted: boolean}}
 */
function signatureFor(account, prefs, isReply) {
  const plain = String(account?.signature ?? "").trim();
  const html = String(account?.signatureHtml ?? "").trim();
  const allowed = isReply ? prefs?.addSigReply !== false : prefs?.addSigNew !== false;
  return { plain, html, wanted: Boolean(plain || html) && allowed };
}

/** The body the compose window opens with. */
function initialBody({ initialText, quote }, signature) {
  if (initialText) return String(initialText);
  let body = "";
  if (signature.wanted && signature.plain && !signature.html) body += SIGNATURE_SEPARATOR + signature.plain;
  if (quote !== undefined && quote !== null && quote !== "") body += QUOTE_HEAD + String(quote);
  return body;
}

/** True when the subject or the body speaks of an attachment. */
function mentionsAttachment(subject, body) {
  return ATTACHMENT_MENTION.test(`${subject} ${body}`);
}

/** The HTML body sent: only with an HTML signature. */
function sendHtml(body, signature) {
  if (!(signature.wanted && signature.html)) return "";
  const lines = escapeHtml(body).replace(/\r?\n/g, "<br>");
  return `<div style="${HTML_BODY_STYLE}">${lines}<br><br>${signature.html}</div>`;
}

/** The plain body sent: the plain signature is appended only when an HTML one is sent beside it. */
function sendText(body, signature) {
  if (signature.wanted && signature.plain && signature.html) return body + SIGNATURE_SEPARATOR + signature.plain;
  return body;
}

/**
 * The send payload from the window's fields.
 * @param {{to: string, cc: string, bcc: string, fromOverride: string, priority: string,
 *   requestReadReceipt: boolean, subject: string, body: string, attachmentPaths: string[]}} fields
 */
function sendPayload(fields, signature) {
  return {
    to: fields.to.trim(),
    cc: fields.cc.trim(),
    bcc: fields.bcc.trim(),
    fromOverride: fields.fromOverride.trim(),
    priority: fields.priority || "normal",
    requestReadReceipt: Boolean(fields.requestReadReceipt),
    subject: fields.subject.trim() || "(Sans objet)",
    text: sendText(fields.body, signature),
    html: sendHtml(fields.body, signature),
    attachmentPaths: [...fields.attachmentPaths],
  };
}

/** A draft from the window's fields, or null when there is nothing worth keeping. */
function draftFrom(id, accountId, fields, now = new Date()) {
  const to = fields.to.trim();
  const subject = fields.subject.trim();
  if (!to && !subject && !fields.body.trim() && fields.attachmentPaths.length === 0) return null;
  return {
    id,
    accountId,
    to,
    cc: fields.cc.trim(),
    bcc: fields.bcc.trim(),
    fromOverride: fields.fromOverride.trim(),
    priority: fields.priority || "normal",
    requestReadReceipt: Boolean(fields.requestReadReceipt),
    subject,
    body: fields.body,
    attachmentPaths: [...fields.attachmentPaths],
    updatedAt: now.toISOString(),
  };
}

/** The drafts list with this draft first, its older copy gone, at most 30. */
function withDraft(drafts, draft) {
  return [draft, ...drafts.filter((other) => other?.id !== draft.id)].slice(0, MAX_DRAFTS);
}

/** The outbox entry of a failed send. */
function outboxEntry(accountId, payload, error, now = new Date()) {
  return {
    id: `out_${now.getTime()}`,
    accountId,
    ...payload,
    status: "failed",
    lastError: String(error ?? ""),
    createdAt: now.toISOString(),
  };
}

/** The payload an outbox entry is sent again with. */
function outboxPayload(entry) {
  const { to, cc, bcc, fromOverride, priority, requestReadReceipt, subject, text, html, attachmentPaths } = entry;
  return { to, cc, bcc, fromOverride, priority, requestReadReceipt, subject, text, html, attachmentPaths };
}

/** The rules a run uses: enabled and with a keyword. */
function activeRules(rules) {
  return (Array.isArray(rules) ? rules : []).filter(
    (rule) => rule && rule.enabled !== false && String(rule.keyword ?? "").trim() !== "",
  );
}

function ruleMatches(rule, message) {
  const keyword = String(rule.keyword).trim().toLowerCase();
  const from = String(message.from ?? "");
  const subject = String(message.subject ?? "");
  const text =
    rule.field === "from" ? from : rule.field === "subject" ? subject : [from, subject, message.snippet ?? ""].join(" ");
  return text.toLowerCase().includes(keyword);
}

/**
 * Runs the rules over the listed messages. Each message is acted on with its own account and
 * folder (the unified view lists several accounts), and its category is keyed by its own account.
 * A failing command is skipped.
 * @param {{messages: object[], rules: object[], categories: Record<string, string>, activeAccountId: string,
 *   activeFolder: string, commands: {move: Function, toggleFlag: Function, remove: Function}}} run
 * @returns {Promise<{count: number, messages: object[], categories: Record<string, string>}>}
 */
async function runRules({ messages, rules, categories, activeAccountId, activeFolder, commands }) {
  const kept = activeRules(rules);
  if (kept.length === 0) return { count: 0, messages, categories, ran: false };
  let count = 0;
  let list = [...messages];
  const nextCategories = { ...(categories ?? {}) };
  for (const original of [...messages]) {
    const message = { ...original };
    const account = message.accountId || activeAccountId;
    const folder = message.folder || activeFolder;
    for (const rule of kept) {
      if (!ruleMatches(rule, message)) continue;
      let leaves = false;
      try {
        if (rule.action === "move") {
          if (!rule.targetFolder || rule.targetFolder === folder) continue;
          await commands.move(account, folder, rule.targetFolder, message.uid);
          leaves = true;
          count += 1;
        } else if (rule.action === "category") {
          if (!rule.targetCategory) continue;
          nextCategories[`${account}:${message.uid}`] = rule.targetCategory;
          count += 1;
        } else if (rule.action === "delete") {
          await commands.remove(account, folder, message.uid);
          leaves = true;
          count += 1;
        } else {
          if (message.flagged) continue;
          await commands.toggleFlag(account, folder, message.uid, true);
          message.flagged = true;
          list = list.map((other) => (other === original ? message : other));
          count += 1;
        }
      } catch {
        continue;
      }
      if (leaves) {
        list = list.filter((other) => other !== original && other !== message);
        break;
      }
    }
  }
  return { count, messages: list, categories: nextCategories, ran: true };
}

export {
  activeRules,
  draftFrom,
  initialBody,
  mentionsAttachment,
  outboxEntry,
  outboxPayload,
  runRules,
  sendHtml,
  sendPayload,
  sendText,
  signatureFor,
  withDraft,
};
