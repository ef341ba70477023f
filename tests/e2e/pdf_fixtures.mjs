// Writes the PDF studio's test documents with pdf-lib: node pdf_fixtures.mjs <pdf-lib folder> <out folder>.
//   trois.pdf   three A4 pages with a word on pages 1 and 3 (search) and the page number
//   lettre.pdf  one US Letter page, turned 90 degrees by its own /Rotate
//   deux.pdf    two A4 pages, the word on page 2, two runs of it on that page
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
await make("deux.pdf", [
  { size: A4, lines: ["Deux, page une"] },
  { size: A4, lines: ["Velours bleu", "et velours rouge"] },
]);
