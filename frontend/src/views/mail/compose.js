// The compose window in the shell's modal dialog: identity, priority, recipients with the contacts
// as suggestions, the body with the signature, attachments, the draft saved while typing and the
// send, whose failure puts the message in the outbox.
import { el } from "../../services/dom.js";
import { sanitizeHtml } from "../../services/sanitize.js";
import {
  draftFrom,
  initialBody,
  mentionsAttachment,
  outboxEntry,
  sendPayload,
  signatureFor,
  withDraft,
} from "./compose-logic.js";
import { errorText } from "./controller.js";
import { accountLabel, delegateIdentity, pathBaseName } from "./mail-logic.js";

const AUTOSAVE_MS = 2500;
const ATTACHMENT_QUESTION = "Vous mentionnez une pièce jointe mais aucun fichier n’est attaché. Envoyer quand même ?";

// The one compose window of the page: opening another one first saves and stops this one.
let openWindow = null;

function field(tag, attributes) {
  return /** @type {HTMLInputElement} */ (el(tag, { class: tag === "textarea" ? "vone-textarea" : "vone-input", ...attributes }));
}

/**
 * @param {import("./controller.js").MailController} m
 * @param {{to?: string, cc?: string, bcc?: string, subject?: string, isReply?: boolean, quote?: string,
 *   draftId?: string, fromOverride?: string, initialText?: string, attachmentPaths?: string[]}} options
 */
function openCompose(m, options = {}) {
  openWindow?.finish();
  const { ctx } = m;
  const account = m.currentAccount();
  const accountId = account?.id ?? m.state.activeAccountId ?? "";
  const signature = signatureFor(account, m.prefs, Boolean(options.isReply));
  const draftId = options.draftId || `draft_${Date.now()}`;
  let attachments = Array.isArray(options.attachmentPaths) ? [...options.attachmentPaths] : [];

  const from = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-c-from", "aria-label": "De :" },
    el("option", { value: "" }, `✉️ ${account ? accountLabel(account) : "Compte actif"}`)));
  for (const delegate of Array.isArray(m.prefs.delegates) ? m.prefs.delegates : []) {
    if (delegate?.permission === "read_only") continue;
    const identity = delegateIdentity(delegate);
    const kind = delegate.permission === "send_as" ? "En tant que" : "De la part de";
    from.append(el("option", { value: identity }, `👥 ${identity} (${kind})`));
  }
  from.value = [...from.options].some((option) => option.value === options.fromOverride) ? String(options.fromOverride) : "";
  const priority = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-c-priority", title: "Importance du message" },
    el("option", { value: "normal" }, "Priorité : Normale"),
    el("option", { value: "high" }, "🔴 Haute importance"),
    el("option", { value: "low" }, "🔽 Basse importance")));
  const suggestions = el("datalist", { id: "mailContactSuggestions" },
    ...ctx.state.contacts
      .filter((contact) => contact?.email)
      .map((contact) => el("option", { value: String(contact.email), label: String(contact.name ?? "") })));
  const to = field("input", { type: "text", class: "vone-input mail-c-to", list: "mailContactSuggestions",
    placeholder: "marie.dupont@exemple.fr, paul@exemple.fr", "aria-label": "À" });
  const cc = field("input", { type: "text", class: "vone-input mail-c-cc", list: "mailContactSuggestions",
    placeholder: "Copie (Cc — facultatif)", "aria-label": "Copie (Cc — facultatif)" });
  const bcc = field("input", { type: "text", class: "vone-input mail-c-bcc", list: "mailContactSuggestions",
    placeholder: "Copie cachée (Cci — facultatif)", "aria-label": "Copie cachée (Cci — facultatif)" });
  const subject = field("input", { type: "text", class: "vone-input mail-c-subject",
    placeholder: "Objet de votre message", "aria-label": "Objet de votre message" });
  const body = field("textarea", { class: "vone-textarea mail-c-body", rows: "9", spellcheck: "true",
    placeholder: "Écrivez votre message ici…", "aria-label": "Écrivez votre message ici…" });
  to.value = options.to ?? "";
  cc.value = options.cc ?? "";
  bcc.value = options.bcc ?? "";
  subject.value = options.subject ?? "";
  body.value = initialBody(options, signature);
  const receipt = /** @type {HTMLInputElement} */ (el("input", { type: "checkbox", class: "mail-c-receipt" }));
  const status = el("span", { class: "mail-c-status" });
  const count = el("span", { class: "mail-c-count" });
  const chips = el("div", { class: "mail-c-chips" });
  const drawAttachments = () => {
    count.textContent = attachments.length > 0 ? `${attachments.length} pièce(s) jointe(s)` : "";
    chips.replaceChildren(...attachments.map((path, index) => {
      const remove = el("button", { type: "button", class: "vone-btn vone-btn-ghost mail-mini", title: "Retirer" }, "✕");
      remove.addEventListener("click", () => {
        attachments = attachments.filter((_, i) => i !== index);
        drawAttachments();
      });
      return el("span", { class: "mail-c-chip" }, `📎 ${pathBaseName(path)}`, remove);
    }));
  };
  drawAttachments();
  const attach = el("button", { type: "button", class: "vone-btn mail-c-attach" }, "📎 Joindre des fichiers");
  attach.addEventListener("click", async () => {
    const chosen = await ctx.backend.pickFile([], true);
    attachments = [...attachments, ...chosen];
    drawAttachments();
  });
  const closeTop = el("button", { type: "button", class: "vone-btn vone-btn-ghost mail-c-x", title: "Fermer" }, "✕");
  const closeKeep = el("button", { type: "button", class: "vone-btn mail-c-close" }, "Fermer (garde brouillon)");
  const send = el("button", { type: "button", class: "vone-btn vone-btn-primary mail-c-send" }, "📤 Envoyer");
  const signaturePreview = signature.wanted && signature.html
    ? el("div", { class: "mail-c-signature" }, el("div", { class: "mail-c-signature-title" }, "✍️ Signature visuelle incluse automatiquement :"))
    : null;
  if (signaturePreview) {
    const preview = el("div", { class: "mail-signature-preview" });
    preview.innerHTML = sanitizeHtml(signature.html, true);
    signaturePreview.append(preview);
  }

  const root = el("div", { class: "mail-compose" },
    el("div", { class: "mail-c-head" }, el("h3", { class: "vone-card-title" }, "✏️ Nouveau message"), status, closeTop),
    el("div", { class: "mail-c-row" }, from, priority),
    to, cc, bcc, suggestions, subject, body,
    signaturePreview,
    el("div", { class: "mail-c-row" }, attach,
      el("label", { class: "mail-c-check" }, receipt, " 📩 Accusé de réception"), count),
    chips,
    el("div", { class: "mail-c-actions" }, closeKeep, send),
  );
  const box = ctx.openModal("");
  box.replaceChildren(root);

  const fields = () => ({
    to: to.value, cc: cc.value, bcc: bcc.value, fromOverride: from.value, priority: priority.value || "normal",
    requestReadReceipt: receipt.checked, subject: subject.value, body: body.value, attachmentPaths: attachments,
  });
  const saveDraft = () => {
    const draft = draftFrom(draftId, accountId, fields());
    if (!draft) return;
    ctx.state.mailDrafts = withDraft(ctx.state.mailDrafts, draft);
    m.saveDrafts();
    status.textContent = "• Brouillon enregistré";
  };
  const dropDraft = () => {
    ctx.state.mailDrafts = ctx.state.mailDrafts.filter((draft) => draft?.id !== draftId);
    return m.saveDrafts();
  };
  let timer = null;
  const stopTimer = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
  const startTimer = () => {
    stopTimer();
    timer = setInterval(() => {
      // A window closed from outside (the backdrop) keeps its last words and stops saving.
      if (!root.isConnected || document.getElementById("voneModalBackdrop")?.style.display === "none") {
        finish();
        return;
      }
      saveDraft();
    }, AUTOSAVE_MS);
  };
  const finish = () => {
    if (openWindow?.root !== root) return;
    openWindow = null;
    stopTimer();
    saveDraft();
  };
  const close = () => {
    finish();
    ctx.closeModal();
    m.render();
  };
  openWindow = { root, finish };
  startTimer();

  closeTop.addEventListener("click", close);
  closeKeep.addEventListener("click", close);
  send.addEventListener("click", async () => {
    if (!to.value.trim()) {
      m.toast("Indiquez au moins un destinataire.");
      return;
    }
    const values = fields();
    const subjectText = values.subject.trim() || "(Sans objet)";
    if (attachments.length === 0 && mentionsAttachment(subjectText, values.body)) {
      if (!(await window.confirm(ATTACHMENT_QUESTION))) return;
    }
    send.setAttribute("disabled", "");
    stopTimer();
    const payload = sendPayload(values, signature);
    try {
      await ctx.backend.mailSend(accountId, payload);
    } catch (error) {
      await keepInOutbox(m, accountId, payload, errorText(error), { saveDraft, dropDraft, startTimer, send, root });
      return;
    }
    openWindow = null;
    await dropDraft();
    ctx.closeModal();
    m.toast("✅ Votre message a bien été envoyé !");
    m.refresh(false);
  });
}

/**
 * A failed send: the message goes first in the outbox, and only once that list is written is the
 * draft dropped. When the outbox cannot be written the window and the draft stay.
 */
async function keepInOutbox(m, accountId, payload, error, window) {
  const { ctx } = m;
  const entry = outboxEntry(accountId, payload, error);
  const before = ctx.state.mailOutbox;
  ctx.state.mailOutbox = [entry, ...before];
  try {
    await ctx.backend.storeSet("mail_outbox", ctx.state.mailOutbox);
  } catch (writeError) {
    ctx.state.mailOutbox = before;
    window.saveDraft();
    window.startTimer();
    window.send.removeAttribute("disabled");
    m.toast(`Envoi échoué et Boîte d’envoi non enregistrée : ${errorText(writeError)}`);
    return;
  }
  if (openWindow?.root === window.root) openWindow = null;
  await window.dropDraft();
  ctx.closeModal();
  m.toast("📤 Envoi échoué : message sauvegardé dans la Boîte d’envoi pour réessai !");
  m.render();
}

export { openCompose };
