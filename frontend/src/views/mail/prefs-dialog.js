// The preferences dialog "⚙️ Paramètres de messagerie": accounts, sending, reading and quick rules.
import { button, el } from "../../services/dom.js";
import { sanitizeHtml } from "../../services/sanitize.js";
import { accountLabel, checkIntervalSeconds, messageLimit } from "./mail-logic.js";
import { quickRulesBody } from "./rules.js";
import { importSignature } from "./signature.js";

const TABS = Object.freeze([
  ["accounts", "✉️ Mes comptes"],
  ["sending", "✍️ Signatures & Envoi"],
  ["reading", "👁 Relevé & Lecture"],
  ["rules", "⭐ Règles de tri"],
]);

function checkbox(className, checked, text) {
  const box = /** @type {HTMLInputElement} */ (el("input", { type: "checkbox", class: className }));
  box.checked = checked;
  return { box, label: el("label", { class: "mail-c-check" }, box, ` ${text}`) };
}

function choice(className, options, value) {
  const node = /** @type {HTMLSelectElement} */ (el("select", { class: `vone-select ${className}` },
    ...options.map(([optionValue, label]) => el("option", { value: String(optionValue) }, label))));
  node.value = String(value);
  return node;
}

/** @param {import("./controller.js").MailController} m */
function accountsTab(m) {
  const accounts = m.state.accounts;
  return el("div", { class: "mail-prefs-tab" },
    accounts.length === 0
      ? el("p", { class: "mail-empty" }, "Aucun compte configuré.")
      : el("div", { class: "mail-rule-rows" }, ...accounts.map((account) => el("div", { class: "mail-rule-row" },
          el("span", {}, el("b", {}, accountLabel(account)), " ", el("span", { class: "mail-muted" }, String(account.imapHost ?? ""))),
          button("✏️ Modifier / Mot de passe", { class: "vone-btn mail-prefs-edit" }, () => m.dialogs.account?.(account, { focusPassword: true }))))),
    button("+ Ajouter une nouvelle adresse e-mail", { class: "vone-btn vone-btn-primary mail-prefs-add" }, () => m.dialogs.account?.(null)),
  );
}

function sendingTab(m) {
  const prefs = m.prefs;
  const newSig = checkbox("mail-p-sig-new", prefs.addSigNew !== false, "Ajouter automatiquement ma signature aux nouveaux messages");
  const replySig = checkbox("mail-p-sig-reply", prefs.addSigReply !== false, "Ajouter ma signature lors d’une réponse ou d’un transfert");
  const confirmDelete = checkbox("mail-p-confirm", prefs.confirmDelete !== false, "Demander une confirmation avant de supprimer un message");
  const account = m.accountById(m.state.activeAccountId) ?? m.state.accounts[0] ?? null;
  const preview = el("div", { class: "mail-signature-preview" });
  if (account?.signatureHtml) preview.innerHTML = sanitizeHtml(String(account.signatureHtml), true);
  else preview.textContent = String(account?.signature || "Aucune signature enregistrée.");
  const card = account
    ? el("div", { class: "vone-card" },
        el("b", {}, `✍️ Signature de ${account.email}`),
        preview,
        button("📂 Importer (.html, .txt, image)", { class: "vone-btn mail-p-import" }, async () => {
          let imported;
          try {
            imported = await importSignature(m.backend);
          } catch {
            return;
          }
          if (!imported) return;
          try {
            await m.backend.mailSaveAccount({
              ...account,
              password: "",
              signature: imported.text || account.signature || "",
              signatureHtml: imported.html || "",
            });
            const accounts = await m.backend.mailGetAccounts();
            if (Array.isArray(accounts)) m.state.accounts = accounts;
          } catch {
            return;
          }
          m.toast("Signature importée et enregistrée !");
          openPreferences(m, "sending");
        }))
    : null;
  return el("div", { class: "mail-prefs-tab" },
    newSig.label, replySig.label, confirmDelete.label,
    card,
    button("✓ Enregistrer ces préférences", { class: "vone-btn vone-btn-primary mail-p-save-sending" }, async () => {
      Object.assign(prefs, { addSigNew: newSig.box.checked, addSigReply: replySig.box.checked, confirmDelete: confirmDelete.box.checked });
      await m.savePrefs();
      m.toast("Préférences d’envoi enregistrées !");
    }),
  );
}

function readingTab(m) {
  const prefs = m.prefs;
  const interval = choice("mail-p-interval", [
    [10, "⚡ En direct (temps réel — toutes les 10 secondes)"],
    [30, "Toutes les 30 secondes"],
    [60, "Toutes les minutes"],
    [300, "Toutes les 5 minutes"],
    [0, "Manuellement uniquement"],
  ], checkIntervalSeconds(prefs));
  const limit = choice("mail-p-limit", [[25, "25 messages"], [40, "40 messages"], [80, "80 messages"]], messageLimit(prefs));
  const size = choice("mail-p-size", [["normal", "Normale"], ["large", "Grande (plus facile à lire)"], ["xlarge", "Très grande"]],
    prefs.readerTextSize ?? "normal");
  const block = checkbox("mail-p-block", prefs.blockRemoteImages !== false, "Bloquer les images distantes (protège contre le suivi publicitaire)");
  const labelled = (text, control) => el("label", { class: "mail-a-field" }, el("span", { class: "mail-a-label" }, text), control);
  return el("div", { class: "mail-prefs-tab" },
    labelled("Fréquence d’actualisation automatique des e-mails", interval),
    labelled("Nombre de messages affichés par dossier", limit),
    labelled("Taille du texte des e-mails", size),
    block.label,
    button("✓ Enregistrer", { class: "vone-btn vone-btn-primary mail-p-save-reading" }, async () => {
      const seconds = Number(interval.value);
      Object.assign(prefs, {
        checkIntervalSec: seconds,
        checkIntervalMin: Math.floor(seconds / 60),
        messageLimit: Number(limit.value),
        readerTextSize: size.value,
        blockRemoteImages: block.box.checked,
      });
      await m.savePrefs();
      m.restartTimer();
      m.render();
      m.toast("Paramètres de lecture enregistrés !");
    }),
  );
}

/**
 * Opens (or redraws) the dialog on a tab.
 * @param {import("./controller.js").MailController} m
 * @param {string} [tab]
 */
function openPreferences(m, tab = "accounts") {
  const current = TABS.some(([key]) => key === tab) ? tab : "accounts";
  const body =
    current === "sending" ? sendingTab(m)
      : current === "reading" ? readingTab(m)
        : current === "rules" ? quickRulesBody(m, () => openPreferences(m, "rules"))
          : accountsTab(m);
  const box = m.ctx.openModal("");
  box.replaceChildren(el("div", { class: "mail-dialog mail-prefs" },
    el("div", { class: "mail-dialog-head" },
      el("h3", { class: "vone-card-title" }, "⚙️ Paramètres de messagerie"),
      button("✕", { class: "vone-btn vone-btn-ghost mail-dialog-x", title: "Fermer" }, () => m.ctx.closeModal())),
    el("div", { class: "mail-prefs-tabs", role: "tablist" },
      ...TABS.map(([key, label]) => button(label, {
        class: `vone-btn mail-prefs-tabbtn${key === current ? " active" : ""}`, role: "tab", "data-tab": key,
        "aria-selected": String(key === current),
      }, () => openPreferences(m, key)))),
    body,
  ));
}

export { openPreferences };
