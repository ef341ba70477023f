// Writes the PDF studio's test documents with pdf-lib: node pdf_fixtures.mjs <pdf-lib folder> <out folder>.
//   trois.pdf   three A4 pages with a word on pages 1 and 3 (search) and the page number
//   lettre.pdf  one US Letter page, turned 90 degrees by its own /Rotate
//   deux.pdf    two A4 pages, the word on page 2, two runs of it on that page
//   long.pdf    sixty A4 pages, each with its number
//   balise.pdf  one A4 page whose metadata, form field names and value are written as markup
//   formulaire.pdf  two A4 pages with an e-mail address and a telephone number, and an A5 page with
//               a text field "client" and a check box "accord"; metadata to purge
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts, degrees } = require(process.argv[2]);
const out = process.argv[3];

async function make(name, pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const { size, lines, rotate } of pages) {
    const page = doc.addPage(size);
    if (rotate) page.setRotation(degrees(rotate));
    lines.forEach((line, i) => page.drawText(line, { x: 60, y: size[1] - 80 - i * 30, size: 16, font }));
  }
  writeFileSync(join(out, name), await doc.save());
}

const A4 = [595.28, 841.89];
await make("trois.pdf", [
  { size: A4, lines: ["Page un", "Le mot velours est ici"] },
  { size: A4, lines: ["Page deux"] },
  { size: A4, lines: ["Page trois", "encore velours"] },
]);
await make("lettre.pdf", [{ size: [612, 792], lines: ["Lettre US"], rotate: 90 }]);
await make("long.pdf", Array.from({ length: 60 }, (_, i) => ({ size: A4, lines: [`Page ${i + 1} sur 60`] })));
await make("deux.pdf", [
  { size: A4, lines: ["Deux, page une"] },
  { size: A4, lines: ["Velours bleu", "et velours rouge"] },
]);

const form = await PDFDocument.create();
{
  const font = await form.embedFont(StandardFonts.Helvetica);
  const lines = [
    [A4, ["Nom du client : Zorglub velours", "Adresse jean.secret@exemple.fr", "Texte public page un"]],
    [A4, ["Appelez le 06 12 34 56 78", "Texte public page deux"]],
    [[419.53, 595.28], ["Page A5 publique"]],
  ];
  for (const [size, texts] of lines) {
    const page = form.addPage(size);
    texts.forEach((line, i) => page.drawText(line, { x: 60, y: size[1] - 80 - i * 30, size: 16, font }));
  }
  const last = form.getPage(2);
  form.getForm().createTextField("client").addToPage(last, { x: 40, y: 400, width: 220, height: 28 });
  form.getForm().createCheckBox("accord").addToPage(last, { x: 300, y: 400, width: 18, height: 18 });
  form.setTitle("Titre source");
  form.setAuthor("Auteur Marcel");
  form.setSubject("Sujet source");
  form.setKeywords(["motcle"]);
  form.setCreator("CreateurSource");
  form.setProducer("ProducteurSource");
  writeFileSync(join(out, "formulaire.pdf"), await form.save());
}

const markup = await PDFDocument.create();
{
  const page = markup.addPage(A4);
  markup.setTitle('<img src="x" onerror="window.__fromFile = 1">Titre');
  markup.setAuthor("<b>Auteur</b>");
  const field = markup.getForm().createTextField("<b>champ</b>");
  field.setText("<i>valeur</i>");
  field.addToPage(page, { x: 40, y: 600, width: 220, height: 28 });
  markup.getForm().createCheckBox("<u>case</u>").addToPage(page, { x: 300, y: 600, width: 18, height: 18 });
  writeFileSync(join(out, "balise.pdf"), await markup.save());
}
