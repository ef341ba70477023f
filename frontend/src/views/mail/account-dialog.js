// The account dialog: provider presets, password or browser (OAuth) sign-in, signature, servers,
// test, save and removal. The OAuth Client ID and Secret live only while the dialog is open.
import { button, el } from "../../services/dom.js";
import { sanitizeHtml } from "../../services/sanitize.js";
import { errorText } from "./controller.js";
import { importSignature } from "./signature.js";

const FALLBACK_PRESETS = Object.freeze({
  gmail: {
    label: "Gmail (Google)", imapHost: "imap.gmail.com", imapPort: 993, imapSecure: true,
    smtpHost: "smtp.gmail.com", smtpPort: 465, smtpSecure: true, hint: "Mot de passe d’application Google requis.",
  },
  custom: {
    label: "Autre fournisseur", imapHost: "", imapPort: 993, imapSecure: true,
    smtpHost: "", smtpPort: 465, smtpSecure: true, hint: "Renseignez vos serveurs IMAP/SMTP.",
  },
});
const GOOGLE_APP_PASSWORDS = "https://myaccount.google.com/apppasswords";
const GOOGLE_OAUTH_TEST_PAGE = "https://developers.google.com/oauthplayground/";
const OAUTH_PLACEHOLDER = "Collez ici le jeton d’accès (ex. ya29.a0Af…)";
const PASSWORD_PLACEHOLDER = "Votre mot de passe ou mot de passe d’application";
const FOCUS_DELAY_MS = 50;

async function loadPresets(backend) {
  try {
    const presets = await backend.mailProviders();
    if (presets && typeof presets === "object" && !Array.isArray(presets) && Object.keys(presets).length > 0) return presets;
  } catch {
    // The two built-in presets below.
  }
  return structuredClone(FALLBACK_PRESETS);
}

function input(attributes) {
  return /** @type {HTMLInputElement} */ (el("input", { class: "vone-input", type: "text", ...attributes }));
}

/**
 * @param {import("./controller.js").MailController} m
 * @param {object|null} account  the stored account to edit, or null for a new one
 * @param {{focusPassword?: boolean}} [options]
 */
async function openAccountDialog(m, account, { focusPassword = false } = {}) {
  const { ctx, backend } = m;
  const presets = await loadPresets(backend);
  const keys = Object.keys(presets);
  const editing = Boolean(account);
  let provider = String(account?.provider || "gmail");
  let signatureHtml = String(account?.signatureHtml ?? "");

  const title = editing
    ? "✏️ Modifier ce compte e-mail"
    : m.state.accounts.length > 0 ? "✉️ Ajouter un autre compte e-mail" : "✉️ Ajouter mon adresse e-mail";
  const providerButtons = keys.map((key) => {
    const node = button(String(presets[key]?.label ?? key).split(/\s+/)[0], { class: "vone-btn mail-provider", "data-provider": key }, () => chooseProvider(key, true));
    return node;
  });
  const providerList = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-a-provider", "aria-label": "Fournisseur de messagerie" },
    ...keys.map((key) => el("option", { value: key }, String(presets[key]?.label ?? key)))));
  providerList.addEventListener("change", () => chooseProvider(providerList.value, true));
  const hint = el("p", { class: "mail-a-hint" });
  const appPasswords = button("🔗 Ouvrir la page Google « Mots de passe d’application »", { class: "vone-btn mail-a-apppw" },
    () => backend.openExternal(GOOGLE_APP_PASSWORDS).catch(() => {}));
  const name = input({ class: "vone-input mail-a-name", placeholder: "Marie Dupont", "aria-label": "Votre nom (affiché aux destinataires)" });
  const email = input({ class: "vone-input mail-a-email", type: "email", placeholder: "marie.dupont@exemple.fr", "aria-label": "Votre adresse e-mail" });
  name.value = account?.name ?? "";
  email.value = account?.email ?? "";
  const mode = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-a-mode", "aria-label": "Mode de connexion" },
    el("option", { value: "password" }, "🔑 Mot de passe classique / mot de passe d’application"),
    el("option", { value: "oauth2" }, "🌐 Token Web (OAuth2 — connexion via navigateur sans mot de passe)")));
  mode.value = account?.authType === "oauth2" ? "oauth2" : "password";
  const passwordLabel = el("span", { class: "mail-a-label" });
  const password = input({ class: "vone-input mail-a-password", type: "password", autocomplete: "off" });
  const reveal = button("👁 Afficher", { class: "vone-btn mail-a-reveal" }, () => {
    password.type = password.type === "password" ? "text" : "password";
  });
  const status = el("div", { class: "mail-a-status", role: "status" });
  const setStatus = (text, tone = "") => {
    status.textContent = text;
    status.className = `mail-a-status${tone ? ` mail-a-status-${tone}` : ""}`;
  };

  const clientId = input({ class: "vone-input mail-a-client-id", placeholder: "Client ID (Google ou Microsoft)", "aria-label": "Client ID (Google ou Microsoft)" });
  const clientSecret = input({ class: "vone-input mail-a-client-secret", type: "password", placeholder: "Client Secret (facultatif)", "aria-label": "Client Secret (facultatif)" });
  const oauthLogin = button("🌐 Se connecter par navigateur (auto)", { class: "vone-btn vone-btn-primary mail-a-oauth" }, async () => {
    const id = clientId.value.trim();
    if (!id) {
      setStatus("Renseignez votre Client ID OAuth ci-dessus (ou cliquez sur « Obtenir un token rapide »).", "warn");
      return;
    }
    setStatus("🌐 Navigateur ouvert — cliquez sur « Autoriser » puis revenez ici…");
    try {
      const token = await backend.mailOauthBrowserLogin(provider, id, clientSecret.value.trim());
      password.value = String(token ?? "");
      setStatus("✅ Autorisation réussie ! Token récupéré automatiquement. Cliquez sur « Enregistrer ».", "ok");
      m.toast("Connexion par navigateur réussie !");
    } catch (error) {
      setStatus(`❌ ${errorText(error)}`, "error");
    }
  });
  const quickToken = button("🔑 Obtenir un token rapide (Google)", { class: "vone-btn mail-a-quick-token" }, () => {
    backend.openExternal(GOOGLE_OAUTH_TEST_PAGE).catch(() => {});
    setStatus("Page OAuth ouverte dans votre navigateur : copiez le « Access token » puis collez-le ici.");
  });
  const oauthIntro = el("p", {}, el("strong", {}, "Connexion par navigateur (OAuth2) :"),
    " autorisez votre boîte directement dans votre navigateur par défaut.");
  const oauthBox = el("div", { class: "vone-card mail-a-oauth-box" },
    oauthIntro,
    el("div", { class: "mail-c-row" }, oauthLogin, quickToken),
    el("details", {}, el("summary", {}, "Configurer un Client ID OAuth (pour la connexion 1-clic directe)"), clientId, clientSecret));

  const signature = /** @type {HTMLTextAreaElement} */ (el("textarea", { class: "vone-textarea mail-a-signature", rows: "3",
    "aria-label": "Signature automatique (texte, HTML ou image)" }));
  signature.value = account?.signature ?? "";
  const preview = el("div", { class: "mail-signature-preview" });
  const removeHtml = button("✕ Retirer l’image/HTML", { class: "vone-btn mail-a-remove-html" }, () => {
    signatureHtml = "";
    drawSignature();
  });
  const drawSignature = () => {
    preview.innerHTML = signatureHtml ? sanitizeHtml(signatureHtml, true) : "";
    preview.hidden = !signatureHtml;
    removeHtml.hidden = !signatureHtml;
  };
  const importButton = button("📂 Importer une signature", { class: "vone-btn mail-a-import" }, async () => {
    let imported;
    try {
      imported = await importSignature(backend);
    } catch {
      return;
    }
    if (!imported) return;
    if (imported.text) signature.value = imported.text;
    if (imported.html) signatureHtml = imported.html;
    drawSignature();
    m.toast("Signature importée avec succès !");
  });
  drawSignature();

  const imapHost = input({ class: "vone-input mail-a-imap-host", "aria-label": "Serveur de réception (IMAP)" });
  const imapPort = input({ class: "vone-input mail-a-imap-port", type: "number", "aria-label": "Port" });
  const imapSecure = /** @type {HTMLInputElement} */ (el("input", { type: "checkbox", class: "mail-a-imap-secure" }));
  const smtpHost = input({ class: "vone-input mail-a-smtp-host", "aria-label": "Serveur d’envoi (SMTP)" });
  const smtpPort = input({ class: "vone-input mail-a-smtp-port", type: "number", "aria-label": "Port" });
  const smtpSecure = /** @type {HTMLInputElement} */ (el("input", { type: "checkbox", class: "mail-a-smtp-secure" }));
  const replyTo = input({ class: "vone-input mail-a-reply-to", type: "email", placeholder: "reponses@exemple.fr", "aria-label": "Adresse de réponse différente (facultatif)" });
  imapHost.value = account?.imapHost ?? "";
  imapPort.value = String(account?.imapPort ?? 993);
  imapSecure.checked = account?.imapSecure !== false;
  smtpHost.value = account?.smtpHost ?? "";
  smtpPort.value = String(account?.smtpPort ?? 465);
  smtpSecure.checked = account?.smtpSecure !== false;
  replyTo.value = account?.replyTo ?? "";

  function chooseProvider(key, fill) {
    provider = key;
    const preset = presets[key] ?? presets.custom ?? FALLBACK_PRESETS.custom;
    if (fill) {
      imapHost.value = preset.imapHost ?? "";
      imapPort.value = String(preset.imapPort ?? 993);
      imapSecure.checked = preset.imapSecure !== false;
      smtpHost.value = preset.smtpHost ?? "";
      smtpPort.value = String(preset.smtpPort ?? 465);
      smtpSecure.checked = preset.smtpSecure !== false;
    }
    hint.textContent = String(preset.hint ?? "");
    providerList.value = keys.includes(key) ? key : providerList.value;
    for (const node of providerButtons) node.classList.toggle("active", node.getAttribute("data-provider") === key);
    appPasswords.hidden = key !== "gmail";
  }

  const applyMode = () => {
    const oauth = mode.value === "oauth2";
    oauthBox.hidden = !oauth;
    passwordLabel.textContent = oauth
      ? "Token Web d’accès (OAuth2 Bearer)"
      : editing ? "Nouveau mot de passe (laissez vide pour garder l’actuel)" : "Mot de passe de messagerie";
    password.placeholder = oauth ? OAUTH_PLACEHOLDER : editing ? "Tapez le nouveau mot de passe ici…" : PASSWORD_PLACEHOLDER;
  };
  mode.addEventListener("change", () => {
    applyMode();
    if (mode.value !== "oauth2") password.placeholder = PASSWORD_PLACEHOLDER;
  });

  const record = () => ({
    id: account?.id ?? "",
    provider,
    authType: mode.value === "oauth2" ? "oauth2" : "password",
    name: name.value.trim(),
    email: email.value.trim(),
    password: password.value,
    signature: signature.value,
    signatureHtml: signatureHtml || "",
    replyTo: replyTo.value.trim(),
    imapHost: imapHost.value.trim(),
    imapPort: Number(imapPort.value) || 993,
    imapSecure: imapSecure.checked,
    smtpHost: smtpHost.value.trim(),
    smtpPort: Number(smtpPort.value) || 465,
    smtpSecure: smtpSecure.checked,
  });

  const test = button("🧪 Vérifier la connexion", { class: "vone-btn mail-a-test" }, async () => {
    setStatus("⏳ Vérification en cours…");
    try {
      await backend.mailTestAccount(record());
      setStatus("✅ Parfait ! Votre boîte fonctionne pour la réception et l’envoi.", "ok");
    } catch (error) {
      setStatus(`❌ ${errorText(error)}`, "error");
    }
  });
  const save = button("✓ Enregistrer", { class: "vone-btn vone-btn-primary mail-a-save" }, async () => {
    const acc = record();
    if (!acc.email || !acc.imapHost || !acc.smtpHost) {
      setStatus("Merci d’indiquer votre adresse e-mail.", "warn");
      return;
    }
    let stored;
    try {
      stored = await backend.mailSaveAccount(acc);
    } catch {
      return;
    }
    m.state.activeAccountId = String(stored?.id ?? acc.id);
    m.state.folders = [];
    ctx.closeModal();
    m.toast(editing ? "Compte mis à jour !" : `Boîte ${stored?.email ?? acc.email} ajoutée !`);
    m.refresh(true);
  });
  const remove = editing
    ? button("🗑 Supprimer cette boîte", { class: "vone-btn mail-a-delete" }, async () => {
        const question = `Retirer « ${account.email} » de Velmarix Suite ? (Vos e-mails restent sur votre fournisseur.)`;
        if (!(await window.confirm(question))) return;
        try {
          await backend.mailDeleteAccount(account.id);
        } catch {
          return;
        }
        ctx.closeModal();
        Object.assign(m.state, { activeAccountId: "", folders: [], selectedMsg: null });
        m.toast("Boîte retirée.");
        m.refresh(true);
      })
    : null;

  const labelled = (text, control) => el("label", { class: "mail-a-field" }, el("span", { class: "mail-a-label" }, text), control);
  const box = ctx.openModal("");
  box.replaceChildren(el("div", { class: "mail-dialog mail-account" },
    el("div", { class: "mail-dialog-head" },
      el("h3", { class: "vone-card-title" }, title),
      button("✕", { class: "vone-btn vone-btn-ghost mail-dialog-x", title: "Fermer" }, () => ctx.closeModal())),
    editing ? null : el("p", { class: "mail-dialog-intro" }, "Connectez plusieurs comptes Gmail, Outlook, Yahoo, Orange, Free ou IMAP dans la même messagerie."),
    el("div", { class: "mail-providers" }, ...providerButtons),
    labelled("Fournisseur de messagerie", providerList),
    hint,
    appPasswords,
    labelled("Votre nom (affiché aux destinataires)", name),
    labelled("Votre adresse e-mail", email),
    labelled("Mode de connexion", mode),
    oauthBox,
    el("label", { class: "mail-a-field" }, passwordLabel, el("span", { class: "mail-c-row" }, password, reveal)),
    el("div", { class: "mail-a-field" },
      el("span", { class: "mail-a-label" }, "Signature automatique (texte, HTML ou image)"),
      signature,
      el("div", { class: "mail-c-row" }, importButton, removeHtml),
      preview),
    el("details", { class: "mail-a-servers" },
      el("summary", {}, "Réglages avancés des serveurs (pré-remplis automatiquement)"),
      el("div", { class: "mail-a-grid" },
        labelled("Serveur de réception (IMAP)", imapHost), labelled("Port", imapPort),
        el("label", { class: "mail-c-check" }, imapSecure, " Sécurisé"),
        labelled("Serveur d’envoi (SMTP)", smtpHost), labelled("Port", smtpPort),
        el("label", { class: "mail-c-check" }, smtpSecure, " Sécurisé")),
      labelled("Adresse de réponse différente (facultatif)", replyTo)),
    status,
    el("div", { class: "mail-dialog-actions" }, remove, test, save),
  ));
  chooseProvider(provider, !editing);
  applyMode();
  if (focusPassword) setTimeout(() => password.focus(), FOCUS_DELAY_MS);
}

export { openAccountDialog };
