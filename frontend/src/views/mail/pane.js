// The reading pane and the enlarged reader: the message's head, the safety pill, the attachments,
// the remote-image bar, the sandboxed message frame and the actions on the message.
import { button, el } from "../../services/dom.js";
import { sizeLabel } from "../../services/format.js";
import { CATEGORIES, fullDate, initials, isDangerousAttachment, senderName } from "./mail-logic.js";
import { safetyVerdict, verdictIcon } from "./phishing.js";
import { messageDocument, printDocument, readerFrame } from "./reader-frame.js";
import { enlargedReply, paneReply } from "./replies.js";

function errorText(error) {
  return typeof error === "string" ? error : String(error?.message ?? error);
}

/** The pill and the warnings below it. */
function safetyBlock(message) {
  const verdict = safetyVerdict(message);
  const pill = el("span", { class: `mail-safety-pill mail-safety-${verdict.level}`, title: verdict.warnings.join(" | ") },
    `${verdictIcon(verdict.level)} ${verdict.summary}`);
  const warnings = verdict.warnings.map((warning) =>
    el("div", { class: `mail-safety-warning ${verdict.level === "danger" ? "mail-warn-danger" : "mail-warn-caution"}` }, `• ${warning}`));
  return el("div", { class: "mail-safety" }, pill, ...warnings);
}

/** The attachment buttons; `prefix` is "" for the pane and "📄 " for the enlarged reader. */
function attachmentsBlock(m, message, { heading, prefix }) {
  const attachments = Array.isArray(message.attachments) ? message.attachments : [];
  if (attachments.length === 0) return null;
  const buttons = attachments.map((attachment) => {
    const dangerous = isDangerousAttachment(attachment.filename);
    return button(`${prefix}${attachment.filename ?? ""} (${sizeLabel(attachment.size)})`, {
      class: `vone-btn mail-attachment${dangerous ? " mail-attachment-danger" : ""}`,
      title: dangerous ? "Attention : fichier exécutable potentiellement dangereux" : "Enregistrer la pièce jointe",
    }, async () => {
      if (await m.saveAttachment(attachment)) m.toast("Pièce jointe enregistrée !");
    });
  });
  if (attachments.length > 1) {
    buttons.push(button("Tout enregistrer", { class: "vone-btn mail-save-all" }, async () => {
      let saved = 0;
      for (const attachment of attachments) if (await m.saveAttachment(attachment)) saved += 1;
      if (saved > 0) m.toast(`💾 ${saved} pièce(s) jointe(s) enregistrée(s) !`);
    }));
  }
  return el("div", { class: "mail-attachments" },
    el("span", { class: "mail-attachments-title" }, `${heading}${attachments.length} pièce(s) jointe(s) :`), ...buttons);
}

function frameFor(m, message, className) {
  const blockImages = m.imagesBlocked(message);
  const { html, hidden } = messageDocument(message, { textSize: m.prefs.readerTextSize, blockImages });
  return { frame: readerFrame(html, className), html, hidden };
}

/** @param {import("./controller.js").MailController} m */
function readingPane(m) {
  const s = m.state;
  const message = s.selectedMsg;
  if (m.opening) {
    return el("section", { class: "mail-reader" }, el("p", { class: "mail-empty" }, "Ouverture du message…"));
  }
  if (!message) {
    return el("section", { class: "mail-reader mail-reader-empty" },
      el("h3", {}, "Sélectionnez un message"),
      el("p", {}, "Cliquez sur un e-mail dans la liste pour l’afficher ici."));
  }
  const own = m.currentAccount()?.email ?? "";
  const folders = s.folders.filter((folder) => folder.path !== s.activeFolder);
  const move = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-move", title: "Déplacer…" },
    el("option", { value: "" }, "Déplacer…"),
    ...folders.map((folder) => el("option", { value: folder.path }, String(folder.name ?? folder.path)))));
  move.addEventListener("change", async () => {
    const target = move.value;
    if (!target) return;
    try {
      await m.moveMessage(message, target);
      m.toast(`📁 Message déplacé vers ${m.folderName(target)}`);
    } catch (error) {
      m.toast(`Impossible de déplacer : ${errorText(error)}`);
    }
    m.render();
  });
  const category = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-category", title: "Catégorie" },
    el("option", { value: "" }, "Catégorie"),
    ...CATEGORIES.map((entry) => el("option", { value: entry.key }, `${entry.icon} ${entry.label}`))));
  category.value = m.prefs.categories?.[m.keyOf(message)] ?? "";
  category.addEventListener("change", () => m.setCategory(message, category.value));
  const { frame, html, hidden } = frameFor(m, message, "mail-frame");

  const actions = el("div", { class: "mail-reader-actions" },
    button("Répondre", { class: "vone-btn mail-reply" }, () => m.dialogs.compose?.(paneReply("reply", message, own))),
    button("À tous", { class: "vone-btn mail-reply-all" }, () => m.dialogs.compose?.(paneReply("replyAll", message, own))),
    button("Transférer", { class: "vone-btn mail-forward" }, () => m.dialogs.compose?.(paneReply("forward", message, own))),
    button("📦", { class: "vone-btn mail-archive", title: "Archiver ce message" }, () => m.archive(message)),
    button(message.seen ? "📩" : "✓", { class: "vone-btn mail-seen", title: "Marquer Lu / Non lu" }, () => m.toggleSeen(message)),
    move,
    category,
    button("⤢", { class: "vone-btn mail-enlarge", title: "Ouvrir en grande fenêtre" }, () => m.dialogs.enlarged?.(message)),
    button("🖨️", { class: "vone-btn mail-print", title: "Imprimer" }, () => printDocument(html)),
    button(message.flagged ? "⭐" : "☆", { class: "vone-btn mail-flag", title: "Important" }, () => m.toggleFlag(message)),
    button("🗑", { class: "vone-btn mail-delete", title: "Supprimer" }, () => m.deleteMessage(message)),
  );
  const name = senderName(message.from);
  return el("section", { class: "mail-reader" },
    el("h2", { class: "mail-reader-subject" }, String(message.subject || "(Sans objet)")),
    actions,
    el("div", { class: "mail-sender-card" },
      el("div", { class: "mail-avatar", "aria-hidden": "true" }, initials(name)),
      el("div", { class: "mail-sender-lines" },
        el("div", { class: "mail-sender-from" }, String(message.from ?? "")),
        el("div", { class: "mail-sender-meta" }, fullDate(message.date)),
        el("div", { class: "mail-sender-meta" }, `À : ${message.to ?? ""}`, message.cc ? ` • Cc : ${message.cc}` : ""),
      ),
    ),
    safetyBlock(message),
    attachmentsBlock(m, message, { heading: "", prefix: "" }),
    hidden > 0
      ? el("div", { class: "mail-images-bar" },
          el("span", {}, "Images distantes bloquées par défaut pour préserver votre confidentialité."),
          button("Afficher les images", { class: "vone-btn mail-show-images" }, () => {
            m.allowImages(message);
            m.render();
          }))
      : null,
    frame,
  );
}

/** The enlarged reader in the shell's modal dialog. */
function openEnlarged(m, message) {
  const box = m.ctx.openModal("");
  const own = m.currentAccount()?.email ?? "";
  const reply = (kind) => {
    m.ctx.closeModal();
    m.dialogs.compose?.(enlargedReply(kind, message, own));
  };
  let current = frameFor(m, message, "mail-frame mail-frame-large");
  const frameHolder = el("div", { class: "mail-large-frame" }, current.frame);
  const imagesBar = current.hidden > 0
    ? el("div", { class: "mail-images-bar" },
        el("span", {}, "🛡️ Images distantes bloquées par sécurité."),
        button("Afficher les images", { class: "vone-btn mail-show-images" }, () => {
          m.allowImages(message);
          current = frameFor(m, message, "mail-frame mail-frame-large");
          frameHolder.replaceChildren(current.frame);
          imagesBar?.remove();
          m.render();
        }))
    : null;
  box.replaceChildren(el("div", { class: "mail-large" },
    el("div", { class: "mail-large-head" },
      el("h2", { class: "mail-reader-subject" }, String(message.subject || "(Sans objet)")),
      el("div", { class: "mail-large-actions" },
        button("↩ Répondre", { class: "vone-btn mail-large-reply" }, () => reply("reply")),
        button("↩↩ À tous", { class: "vone-btn mail-large-reply-all" }, () => reply("replyAll")),
        button("↪ Transférer", { class: "vone-btn mail-large-forward" }, () => reply("forward")),
        button("🖨️", { class: "vone-btn mail-large-print", title: "Imprimer" }, () => printDocument(current.html)),
        button("🗑", { class: "vone-btn mail-large-delete", title: "Supprimer" }, async () => {
          if (await m.deleteMessage(message)) m.ctx.closeModal();
        }),
        button("✕ Fermer", { class: "vone-btn mail-large-close" }, () => m.ctx.closeModal()),
      ),
    ),
    el("div", { class: "mail-sender-meta" }, el("b", {}, "De : "), String(message.from ?? "")),
    el("div", { class: "mail-sender-meta" }, el("b", {}, "À : "), String(message.to ?? "")),
    el("div", { class: "mail-sender-meta" }, fullDate(message.date)),
    safetyBlock(message),
    attachmentsBlock(m, message, { heading: "📎 ", prefix: "📄 " }),
    imagesBar,
    frameHolder,
  ));
  box.classList.add("mail-large-box");
  const restore = () => box.classList.remove("mail-large-box");
  // The shell's one modal box is shared: the large size belongs to this dialog only.
  const observer = new MutationObserver(() => {
    if (!box.querySelector(".mail-large")) {
      restore();
      observer.disconnect();
    }
  });
  observer.observe(box, { childList: true });
}

export { openEnlarged, readingPane };
