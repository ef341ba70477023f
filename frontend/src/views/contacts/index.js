// The address book: the form that adds a contact, the searchable list, the import of vCard and CSV
// files from phones and mail services, and the exports. The list is the page's "contacts"
// document; every change is written whole and the view is drawn again from it.
import "./contacts.css";
import { el } from "../../services/dom.js";
import { csvExportText, readCsvContacts } from "./csv.js";
import { openContactsImport } from "./import-dialog.js";
import { importToast, importedContactId, matchesSearch, mergeContacts } from "./merge.js";
import { readVcardContacts, vcardExportText } from "./vcard.js";

const EMPTY_LIST_TEXT =
  "Aucun contact trouvé. Cliquez sur « Importer » pour récupérer vos contacts Google, Hotmail, iPhone ou Android.";

/** Writes the whole list; true when it was written (a failed write says nothing). */
function writeContacts(ctx) {
  return ctx.backend.storeSet("contacts", ctx.state.contacts).then(() => true, () => false);
}

/** The contacts view, for the shell's view table. */
function createContactsView() {
  // The search text, for as long as the page lives.
  let search = "";

  /** Merges imported contacts into the list, writes it and reports what was added. */
  async function mergeImported(imported, ctx) {
    const { contacts, added, skipped } = mergeContacts(ctx.state.contacts, imported, () =>
      importedContactId(Date.now(), Math.random),
    );
    ctx.state.contacts = contacts;
    if (!(await writeContacts(ctx))) return;
    ctx.showToast(importToast(added, skipped));
    ctx.redraw("contacts");
  }

  async function importCsvText(text, ctx) {
    const imported = readCsvContacts(text);
    if (imported === null) {
      ctx.showToast("Fichier CSV vide ou invalide.");
      return;
    }
    await mergeImported(imported, ctx);
  }

  function render(section, ctx) {
    const listBox = el("div", { class: "vk-list", id: "ctList" });
    const fillList = () => listBox.replaceChildren(...contactRows(ctx));
    fillList();
    const searchField = el("input", {
      type: "search", id: "ctSearch", class: "vone-input vk-search", placeholder: "Rechercher…", "aria-label": "Rechercher…",
    });
    /** @type {HTMLInputElement} */ (searchField).value = search;
    searchField.addEventListener("input", () => {
      search = /** @type {HTMLInputElement} */ (searchField).value;
      fillList();
    });
    const root = el("div", { class: "vk-contacts" },
      formCard(ctx),
      el("section", { class: "vone-card vk-book" },
        el("div", { class: "vk-card-head" },
          el("h3", { class: "vone-card-title", id: "ctCount" }, `Carnet d’adresses (${ctx.state.contacts.length})`),
          searchField,
        ),
        listBox,
      ),
    );
    section.replaceChildren(root);
  }

  function contactRows(ctx) {
    const shown = ctx.state.contacts.filter((contact) => contact && matchesSearch(contact, search));
    if (shown.length === 0) return [el("p", { class: "vk-empty" }, EMPTY_LIST_TEXT)];
    return shown.map((contact) => {
      const name = String(contact.name ?? "");
      const email = String(contact.email ?? "");
      const phone = String(contact.phone ?? "");
      const company = String(contact.company ?? "");
      const actions = el("div", { class: "vk-row-actions" });
      if (email) {
        const write = el("button", { type: "button", class: "vone-btn vk-write" }, "✉️ Écrire");
        write.addEventListener("click", () => ctx.composeMail({ to: email }));
        actions.append(write);
      }
      const remove = el("button", { type: "button", class: "vone-btn vone-btn-ghost vk-remove", title: "Supprimer" }, "🗑");
      remove.addEventListener("click", () => {
        ctx.state.contacts = ctx.state.contacts.filter((other) => other?.id !== contact.id);
        writeContacts(ctx).then((written) => written && ctx.redraw("contacts"));
      });
      actions.append(remove);
      return el("div", { class: "vk-row" },
        el("div", { class: "vk-info" },
          el("div", { class: "vk-line" },
            el("b", { class: "vk-name" }, name),
            company && el("span", { class: "vk-company" }, ` • ${company}`),
          ),
          el("div", { class: "vk-line vk-sub" }, email, phone && ` • ${phone}`),
        ),
        actions,
      );
    });
  }

  function formCard(ctx) {
    const field = (id, placeholder) =>
      el("input", { type: "text", id, class: "vone-input", placeholder, "aria-label": placeholder });
    const nameField = field("ctName", "Nom et prénom");
    const emailField = field("ctEmail", "Adresse e-mail");
    const phoneField = field("ctPhone", "Téléphone");
    const companyField = field("ctCompany", "Entreprise / Lien");
    const notesField = el("textarea", {
      id: "ctNotes", class: "vone-textarea", rows: "2",
      placeholder: "Notes (adresse postale, anniversaire…)", "aria-label": "Notes (adresse postale, anniversaire…)",
    });
    const card = el("section", { class: "vone-card vk-form" },
      el("div", { class: "vk-card-head" },
        el("h3", { class: "vone-card-title" }, "👤 Ajouter un contact"),
        el("button", { type: "button", id: "ctImport", class: "vone-btn" }, "⬆ Importer (Google, iPhone, CSV…)"),
      ),
      nameField,
      emailField,
      el("div", { class: "vk-pair" }, phoneField, companyField),
      notesField,
      el("div", { class: "vk-actions" },
        el("button", { type: "button", id: "ctSave", class: "vone-btn vone-btn-primary" }, "+ Enregistrer"),
        el("button", { type: "button", id: "ctExportVcf", class: "vone-btn" }, "⬇ Exporter vCard (.vcf)"),
        el("button", { type: "button", id: "ctExportCsv", class: "vone-btn" }, "⬇ Exporter Excel (.csv)"),
      ),
    );
    const on = (id, handler) => card.querySelector(`#${id}`)?.addEventListener("click", handler);
    const valueOf = (input) => /** @type {HTMLInputElement} */ (input).value.trim();
    on("ctSave", () => {
      const name = valueOf(nameField);
      if (!name) {
        ctx.showToast("Entrez un nom.");
        return;
      }
      ctx.state.contacts = [{
        id: `ct_${Date.now()}`,
        name,
        email: valueOf(emailField),
        phone: valueOf(phoneField),
        company: valueOf(companyField),
        notes: valueOf(notesField),
      }, ...ctx.state.contacts];
      writeContacts(ctx).then((written) => {
        if (!written) return;
        search = "";
        ctx.redraw("contacts");
      });
    });
    on("ctImport", () =>
      openContactsImport(ctx, (path, text) => {
        const isVcard = path.toLowerCase().endsWith(".vcf");
        const done = isVcard ? mergeImported(readVcardContacts(text), ctx) : importCsvText(text, ctx);
        done.finally(() => {
          search = "";
          ctx.redraw("contacts");
        });
      }),
    );
    on("ctExportVcf", () => {
      ctx.downloadBlob(new Blob([vcardExportText(ctx.state.contacts)], { type: "text/vcard" }), "mes-contacts.vcf");
    });
    on("ctExportCsv", () => {
      const blob = new Blob([csvExportText(ctx.state.contacts)], { type: "text/csv;charset=utf-8" });
      ctx.downloadBlob(blob, "mes-contacts.csv");
    });
    return card;
  }

  return Object.freeze({
    render,
    importVcardText: (text, ctx) => {
      mergeImported(readVcardContacts(text), ctx).catch((error) => console.error("contacts import:", error));
    },
  });
}

export { createContactsView };
