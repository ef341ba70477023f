// The delegation dialog: delegated addresses for the "De :" field, and the out-of-office reminder
// kept locally.
import { button, el } from "../../services/dom.js";

const PERMISSIONS = Object.freeze({
  send_as: "Envoyer en tant que",
  send_on_behalf: "Envoyer de la part de",
  read_only: "Lecture seule",
});

function delegatesOf(m) {
  return Array.isArray(m.prefs.delegates) ? m.prefs.delegates : [];
}

/** @param {import("./controller.js").MailController} m */
function openDelegation(m) {
  const { ctx } = m;
  const reopen = () => {
    openDelegation(m);
    m.render();
  };
  const delegates = delegatesOf(m);
  const rows = delegates.map((delegate) => el("div", { class: "mail-rule-row" },
    el("span", {}, el("b", {}, String(delegate.name || delegate.email)), ` <${delegate.email}> `,
      el("span", { class: "mail-muted" }, `Droit : ${PERMISSIONS[delegate.permission] ?? PERMISSIONS.read_only}`)),
    button("✕", { class: "vone-btn vone-btn-ghost mail-delegate-remove", title: "Supprimer" }, async () => {
      m.prefs.delegates = delegatesOf(m).filter((other) => other !== delegate);
      await m.savePrefs();
      reopen();
    })));
  const name = /** @type {HTMLInputElement} */ (el("input", { type: "text", class: "vone-input mail-delegate-name",
    placeholder: "Nom affiché (ex. Service Client)", "aria-label": "Nom affiché (ex. Service Client)" }));
  const email = /** @type {HTMLInputElement} */ (el("input", { type: "text", class: "vone-input mail-delegate-email",
    placeholder: "contact@entreprise.fr", "aria-label": "Adresse e-mail" }));
  const permission = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-delegate-permission" },
    el("option", { value: "send_as" }, "Envoyer en tant que (Send As)"),
    el("option", { value: "send_on_behalf" }, "Envoyer de la part de (Send on Behalf)"),
    el("option", { value: "read_only" }, "Lecture seule")));
  const add = button("+ Ajouter cette délégation", { class: "vone-btn vone-btn-primary mail-delegate-add" }, async () => {
    const address = email.value.trim();
    if (!address.includes("@")) {
      m.toast("Indiquez une adresse e-mail valide.");
      return;
    }
    const delegate = {
      id: `del_${Date.now()}`,
      name: name.value.trim() || address,
      email: address,
      accountId: m.state.activeAccountId,
      permission: permission.value,
    };
    m.prefs.delegates = [...delegatesOf(m), delegate];
    await m.savePrefs();
    m.toast(`👥 Délégation ajoutée : ${address}`);
    reopen();
  });
  const shared = button("📬 Connecter une boîte partagée (IMAP)", { class: "vone-btn mail-delegate-imap" }, () => {
    ctx.closeModal();
    m.dialogs.account?.(null);
  });

  const away = m.prefs.outOfOffice ?? {};
  const enabled = /** @type {HTMLInputElement} */ (el("input", { type: "checkbox", class: "mail-away-enabled" }));
  enabled.checked = Boolean(away.enabled);
  const fromDate = /** @type {HTMLInputElement} */ (el("input", { type: "date", class: "vone-input mail-away-from" }));
  const toDate = /** @type {HTMLInputElement} */ (el("input", { type: "date", class: "vone-input mail-away-to" }));
  fromDate.value = away.from ?? "";
  toDate.value = away.to ?? "";
  const message = /** @type {HTMLTextAreaElement} */ (el("textarea", { class: "vone-textarea mail-away-message", rows: "3",
    placeholder: "Bonjour, je suis actuellement absent(e) du bureau et je vous répondrai dès mon retour…" }));
  message.value = away.message ?? "";
  const saveAway = button("💾 Enregistrer l’absence", { class: "vone-btn vone-btn-primary mail-away-save" }, async () => {
    m.prefs.outOfOffice = { enabled: enabled.checked, from: fromDate.value, to: toDate.value, message: message.value.trim() };
    await m.savePrefs();
    m.toast("Paramètres d’absence enregistrés !");
    ctx.closeModal();
    m.render();
  });

  const intro = el("p", { class: "mail-dialog-intro" }, "Ajoutez une boîte partagée (ex. ", el("code", {}, "support@entreprise.fr"),
    ") ou un alias autorisé sur votre serveur SMTP pour choisir son identité dans le champ ", el("strong", {}, "De :"), ". ",
    el("em", {}, "Note : la délégation doit également être autorisée par votre fournisseur mail."));
  const box = ctx.openModal("");
  box.replaceChildren(el("div", { class: "mail-dialog mail-delegation" },
    el("div", { class: "mail-dialog-head" },
      el("h3", { class: "vone-card-title" }, "👥 Délégation, Boîtes partagées & Absence du bureau"),
      button("✕", { class: "vone-btn vone-btn-ghost mail-dialog-x", title: "Fermer" }, () => ctx.closeModal())),
    el("div", { class: "vone-card" },
      el("b", {}, "👥 Adresses déléguées & Envoyer en tant que"),
      intro,
      rows.length > 0 ? el("div", { class: "mail-rule-rows" }, ...rows) : el("p", { class: "mail-empty" }, "Aucune délégation configurée pour le moment."),
      el("div", { class: "mail-rule-fields" }, name, email, permission),
      el("div", { class: "mail-dialog-actions" }, add, shared)),
    el("div", { class: "vone-card" },
      el("b", {}, "✈️ Modèle d’absence du bureau (rappel local)"),
      el("label", { class: "mail-c-check" }, enabled, " Activer le rappel"),
      el("p", { class: "mail-muted" }, "Enregistré localement dans Velmarix Suite (ne modifie pas automatiquement la réponse serveur Gmail/Microsoft)."),
      el("div", { class: "mail-rule-fields" }, el("label", {}, "Du : ", fromDate), el("label", {}, "Au : ", toDate)),
      message,
      el("div", { class: "mail-dialog-actions" }, saveAway)),
  ));
}

export { openDelegation };
