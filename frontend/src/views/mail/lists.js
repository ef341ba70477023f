// The local drafts list and the offline outbox, both in the shell's modal dialog.
import { button, el } from "../../services/dom.js";
import { outboxPayload } from "./compose-logic.js";
import { errorText } from "./controller.js";

function localDateTime(iso) {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleString("fr-FR");
}

function dialog(m, title, intro, rows, emptyText, footer = []) {
  const box = m.ctx.openModal("");
  box.replaceChildren(el("div", { class: "mail-dialog mail-local-list" },
    el("div", { class: "mail-dialog-head" },
      el("h3", { class: "vone-card-title" }, title),
      button("✕", { class: "vone-btn vone-btn-ghost mail-dialog-x", title: "Fermer" }, () => m.ctx.closeModal())),
    el("p", { class: "mail-dialog-intro" }, intro),
    rows.length > 0 ? el("div", { class: "mail-local-rows" }, ...rows) : el("p", { class: "mail-empty" }, emptyText),
    footer.length > 0 ? el("div", { class: "mail-dialog-actions" }, ...footer) : null,
  ));
}

/** @param {import("./controller.js").MailController} m */
function openDrafts(m) {
  const { ctx } = m;
  const drafts = ctx.state.mailDrafts;
  const rows = drafts.map((draft) => el("div", { class: "mail-local-row" },
    el("div", { class: "mail-local-info" },
      el("b", {}, String(draft.subject || "(Sans objet)")),
      el("span", {}, `À : ${draft.to || "—"}`),
      el("span", { class: "mail-local-date" }, localDateTime(draft.updatedAt))),
    el("div", { class: "mail-local-actions" },
      button("✏️ Reprendre", { class: "vone-btn mail-draft-resume" }, () => {
        ctx.closeModal();
        m.dialogs.compose?.({
          draftId: draft.id, to: draft.to, cc: draft.cc, bcc: draft.bcc, fromOverride: draft.fromOverride,
          subject: draft.subject, initialText: draft.body, attachmentPaths: [...(draft.attachmentPaths ?? [])],
        });
      }),
      button("🗑", { class: "vone-btn vone-btn-ghost mail-draft-delete", title: "Supprimer" }, async () => {
        ctx.state.mailDrafts = ctx.state.mailDrafts.filter((other) => other.id !== draft.id);
        await m.saveDrafts();
        openDrafts(m);
        m.render();
      }))));
  dialog(m, `📝 Brouillons locaux (${drafts.length})`,
    "Sauvegardés automatiquement pendant votre rédaction pour ne jamais perdre un message.", rows, "Aucun brouillon enregistré.");
}

function saveOutbox(m) {
  return m.backend.storeSet("mail_outbox", m.ctx.state.mailOutbox).catch(() => {});
}

/** Sends one outbox entry again; true when it left. */
async function resend(m, entry) {
  try {
    await m.backend.mailSend(entry.accountId, outboxPayload(entry));
  } catch (error) {
    m.ctx.state.mailOutbox = m.ctx.state.mailOutbox.map((other) =>
      other.id === entry.id ? { ...other, status: "failed", lastError: errorText(error) } : other);
    await saveOutbox(m);
    return false;
  }
  m.ctx.state.mailOutbox = m.ctx.state.mailOutbox.filter((other) => other.id !== entry.id);
  await saveOutbox(m);
  return true;
}

/** @param {import("./controller.js").MailController} m */
function openOutbox(m) {
  const { ctx } = m;
  const outbox = ctx.state.mailOutbox;
  const reopen = () => {
    openOutbox(m);
    m.render();
  };
  const rows = outbox.map((entry) => el("div", { class: "mail-local-row" },
    el("div", { class: "mail-local-info" },
      el("b", {}, "⚠️ Échec", " — ", String(entry.subject ?? "")),
      el("span", {}, `À : ${entry.to ?? ""} • ${localDateTime(entry.createdAt)}`),
      entry.lastError ? el("span", { class: "mail-local-error" }, String(entry.lastError)) : null),
    el("div", { class: "mail-local-actions" },
      button("🔄 Réessayer", { class: "vone-btn mail-outbox-retry" }, async () => {
        const sent = await resend(m, entry);
        m.toast(sent ? "📤 Message envoyé avec succès !" : "Échec : vérifiez votre connexion Internet.");
        reopen();
      }),
      button("🗑", { class: "vone-btn vone-btn-ghost mail-outbox-delete", title: "Supprimer" }, async () => {
        ctx.state.mailOutbox = ctx.state.mailOutbox.filter((other) => other.id !== entry.id);
        await saveOutbox(m);
        reopen();
      }))));
  const footer = outbox.length > 0
    ? [button("🔄 Tout renvoyer maintenant", { class: "vone-btn vone-btn-primary mail-outbox-all" }, async (event) => {
        event.currentTarget?.setAttribute?.("disabled", "");
        let sent = 0;
        // One after the other, in list order: a server that limits connections sees one at a time.
        for (const entry of [...ctx.state.mailOutbox]) if (await resend(m, entry)) sent += 1;
        m.toast(sent > 0 ? `📤 ${sent} message(s) envoyé(s) !` : "Aucun message n’a pu être envoyé pour le moment.");
        reopen();
      })]
    : [];
  dialog(m, `📤 Boîte d’envoi hors-ligne (${outbox.length})`,
    "Messages en attente ou en échec SMTP : ils sont conservés ici jusqu’à leur envoi réussi.", rows,
    "Boîte d’envoi vide — tous vos messages sont partis.", footer);
}

export { openDrafts, openOutbox };
