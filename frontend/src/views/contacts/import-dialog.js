// The contacts' import dialog in the page's modal box: where each service exports its contacts,
// and the file choice. Every text here is the product's own; the addresses are shown as text.
import { el } from "../../services/dom.js";

const CONTACTS_FILTER = Object.freeze({ name: "Contacts (.csv, .vcf)", extensions: ["csv", "vcf"] });

const SOURCES = Object.freeze([
  { title: "Google Contacts", where: "Sur contacts.google.com : Exporter, puis CSV Google ou vCard." },
  { title: "Microsoft / Hotmail / Live", where: "Dans Contacts : Gérer les contacts, puis Exporter (.csv)." },
  { title: "iPhone / iCloud (Apple)", where: "Sur www.icloud.com/contacts : tout sélectionner, puis Exporter vCard (.vcf)." },
  { title: "Android / Orange / Free", where: "Dans l’application Contacts : Paramètres, puis Exporter (.vcf)." },
]);

/**
 * Opens the dialog. When a file was chosen and read, the dialog closes and `onText` receives the
 * file's path and text; a file that cannot be read leaves the dialog open.
 * @param {import("../../shell/shell.js").ViewContext} ctx
 * @param {(path: string, text: string) => void} onText
 */
function openContactsImport(ctx, onText) {
  const box = ctx.openModal("");
  const close = el("button", { type: "button", class: "vone-btn vone-btn-ghost", id: "ctImpClose", title: "Fermer" }, "✕");
  const choose = el("button", { type: "button", class: "vone-btn vone-btn-primary", id: "ctImpPick" },
    "📂 Choisir un fichier de contacts (.csv ou .vcf)");
  box.replaceChildren(
    el("div", { class: "vk-import" },
      el("div", { class: "vk-import-head" },
        el("h3", { class: "vone-card-title" }, "👥 Importer vos contacts (Google, Hotmail, iPhone, Android…)"),
        close,
      ),
      el("p", { class: "vk-import-text" },
        "Choisissez le fichier exporté depuis votre téléphone ou votre messagerie. Formats reconnus : ",
        el("b", {}, "CSV Google"), ", ",
        el("b", {}, "CSV Microsoft/Hotmail"), ", ",
        el("b", {}, "CSV Yahoo/Thunderbird"), " et ",
        el("b", {}, "vCard .vcf iPhone / iCloud / Android"),
        ". Velmarix Suite les reconnaît automatiquement et évite les doublons.",
      ),
      el("div", { class: "vk-import-tiles" },
        ...SOURCES.map(({ title, where }) =>
          el("div", { class: "vk-import-tile" }, el("b", {}, title), el("span", {}, where)),
        ),
      ),
      el("div", { class: "vk-import-actions" }, choose),
    ),
  );
  close.addEventListener("click", () => ctx.closeModal());
  choose.addEventListener("click", async () => {
    const [path] = await ctx.backend.pickFile([CONTACTS_FILTER]);
    if (!path) return;
    let text;
    try {
      text = await ctx.backend.readTextFile(path);
    } catch {
      return;
    }
    ctx.closeModal();
    onText(path, String(text ?? ""));
  });
}

export { openContactsImport };
