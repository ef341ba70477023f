// The sorting rules: the rules dialog with its manual run, and the quick rules of the preferences.
import { button, el } from "../../services/dom.js";
import { runRules } from "./compose-logic.js";
import { CATEGORIES } from "./mail-logic.js";

function rulesOf(m) {
  return Array.isArray(m.prefs.rules) ? m.prefs.rules : [];
}

const FIELD_WORDS = Object.freeze({ from: "Expéditeur", subject: "Objet" });

function actionText(rule) {
  switch (rule.action) {
    case "move":
      return `📁 Déplacer vers ${rule.targetFolder ?? ""}`;
    case "category":
      return `🏷️ Catégorie ${rule.targetCategory ?? ""}`;
    case "delete":
      return "🗑 Supprimer";
    default:
      return "⭐ Marquer Important";
  }
}

/** Runs the rules on the listed messages; resolves to the number acted on. */
async function runRulesNow(m) {
  const { backend } = m;
  const result = await runRules({
    messages: m.state.messages,
    rules: rulesOf(m),
    categories: m.prefs.categories ?? {},
    activeAccountId: m.state.activeAccountId,
    activeFolder: m.state.activeFolder,
    commands: {
      move: (account, from, to, uid) => backend.mailMove(account, from, to, uid),
      toggleFlag: (account, folder, uid, flagged) => backend.mailToggleFlag(account, folder, uid, flagged),
      remove: (account, folder, uid) => backend.mailDelete(account, folder, uid),
    },
  });
  if (!result.ran) return 0;
  m.state.messages = result.messages;
  if (m.state.selectedMsg && !result.messages.some((message) => message.uid === m.state.selectedMsg.uid)) {
    m.state.selectedMsg = null;
  }
  m.prefs.categories = result.categories;
  await m.savePrefs();
  return result.count;
}

/** @param {import("./controller.js").MailController} m */
function openRules(m) {
  const { ctx } = m;
  const reopen = () => {
    openRules(m);
    m.render();
  };
  const rules = rulesOf(m);
  const rows = rules.map((rule) => el("div", { class: "mail-rule-row" },
    el("span", {}, `Si ${FIELD_WORDS[rule.field] ?? "Message"} contient `, el("b", {}, String(rule.keyword ?? "")), ` → ${actionText(rule)}`),
    button("✕", { class: "vone-btn vone-btn-ghost mail-rule-remove", title: "Supprimer" }, async () => {
      m.prefs.rules = rulesOf(m).filter((other) => other !== rule);
      await m.savePrefs();
      reopen();
    })));
  const condition = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-rule-field" },
    el("option", { value: "any" }, "Si le message contient"),
    el("option", { value: "from" }, "Si l’expéditeur contient"),
    el("option", { value: "subject" }, "Si l’objet contient")));
  const keyword = /** @type {HTMLInputElement} */ (el("input", { type: "text", class: "vone-input mail-rule-keyword",
    placeholder: "ex. @impots.gouv.fr ou facture", "aria-label": "Mot-clé" }));
  const action = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-rule-action" },
    el("option", { value: "move" }, "📁 Déplacer vers un dossier"),
    el("option", { value: "star" }, "⭐ Marquer Important"),
    el("option", { value: "category" }, "🏷️ Assigner une catégorie"),
    el("option", { value: "delete" }, "🗑 Supprimer")));
  const folder = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-rule-folder" },
    ...m.state.folders.map((entry) => el("option", { value: entry.path }, String(entry.name ?? entry.path)))));
  const category = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select mail-rule-category" },
    ...CATEGORIES.map((entry) => el("option", { value: entry.key }, `${entry.icon} ${entry.label}`))));
  const showTargets = () => {
    folder.hidden = action.value !== "move";
    category.hidden = action.value !== "category";
  };
  action.addEventListener("change", showTargets);
  showTargets();

  const add = button("+ Ajouter cette règle", { class: "vone-btn vone-btn-primary mail-rule-add" }, async () => {
    const word = keyword.value.trim();
    if (!word) {
      m.toast("Indiquez un mot-clé pour la règle.");
      return;
    }
    const rule = { id: `rule_${Date.now()}`, field: condition.value, keyword: word, action: action.value, enabled: true };
    if (action.value === "move") rule.targetFolder = folder.value;
    if (action.value === "category") rule.targetCategory = category.value;
    m.prefs.rules = [...rulesOf(m), rule];
    await m.savePrefs();
    m.toast("⚡ Règle ajoutée !");
    reopen();
  });
  const run = button("▶ Exécuter les règles maintenant", { class: "vone-btn mail-rules-run" }, async () => {
    m.toast("⏳ Exécution des règles en cours…");
    const count = await runRulesNow(m);
    ctx.closeModal();
    m.render();
    m.toast(count > 0 ? `⚡ ${count} message(s) traité(s) par vos règles !` : "Aucun message correspondant aux règles dans ce dossier.");
  });
  const box = ctx.openModal("");
  box.replaceChildren(el("div", { class: "mail-dialog mail-rules" },
    el("div", { class: "mail-dialog-head" },
      el("h3", { class: "vone-card-title" }, "⚡ Règles automatiques de boîte de réception"),
      button("✕", { class: "vone-btn vone-btn-ghost mail-dialog-x", title: "Fermer" }, () => ctx.closeModal())),
    el("p", { class: "mail-dialog-intro" }, "Classez automatiquement vos messages : déplacez les factures, newsletters ou notifications dans vos dossiers en 1 clic."),
    rows.length > 0 ? el("div", { class: "mail-rule-rows" }, ...rows) : el("p", { class: "mail-empty" }, "Aucune règle créée pour le moment."),
    el("div", { class: "vone-card mail-rule-new" },
      el("b", {}, "➕ Nouvelle règle"),
      el("div", { class: "mail-rule-fields" }, condition, keyword, action, folder, category),
      add),
    el("div", { class: "mail-dialog-actions" },
      run,
      button("Fermer", { class: "vone-btn mail-rules-close" }, () => ctx.closeModal())),
  ));
}

/** The tab "⭐ Règles de tri" of the preferences dialog. @param {() => void} redraw */
function quickRulesBody(m, redraw) {
  const keyword = /** @type {HTMLInputElement} */ (el("input", { type: "text", class: "vone-input mail-quick-keyword",
    placeholder: "Mot-clé (ex : facture, banque, docteur…)", "aria-label": "Mot-clé (ex : facture, banque, docteur…)" }));
  const add = button("+ Ajouter règle", { class: "vone-btn vone-btn-primary mail-quick-add" }, async () => {
    const word = keyword.value.trim();
    if (!word) return;
    m.prefs.rules = [...rulesOf(m), { id: `r_${Date.now()}`, keyword: word, action: "star" }];
    await m.savePrefs();
    redraw();
  });
  const rules = rulesOf(m);
  return el("div", { class: "mail-quick-rules" },
    el("p", {}, "Marquez automatiquement d’une étoile ⭐ les e-mails importants contenant un mot-clé (ex : « facture », « impôts », « rendez-vous »)."),
    el("div", { class: "mail-c-row" }, keyword, add),
    rules.length === 0
      ? el("p", { class: "mail-empty" }, "Aucune règle définie.")
      : el("div", { class: "mail-rule-rows" }, ...rules.map((rule) => el("div", { class: "mail-rule-row" },
          el("span", {}, "Si expéditeur ou objet contient ", el("b", {}, `« ${rule.keyword ?? ""} »`), " → ⭐ Important"),
          button("✕", { class: "vone-btn vone-btn-ghost mail-rule-remove", title: "Supprimer" }, async () => {
            m.prefs.rules = rulesOf(m).filter((other) => other !== rule);
            await m.savePrefs();
            redraw();
          })))),
  );
}

export { openRules, quickRulesBody, runRulesNow };
