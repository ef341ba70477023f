// Writes the PDF studio's office exports of a fixed text into the folder named by the
// first argument (three pages, the last one empty): studio.xlsx, studio.docx, studio.pptx, studio.rtf, studio.html, studio.csv.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import {
  csvDocument, docxPackage, htmlDocument, pptxPackage, rtfDocument, xlsxPackage,
} from "../../frontend/src/studios/pdf-studio/writers.js";

const require = createRequire(fileURLToPath(new URL("../../frontend/package.json", import.meta.url)));
const JSZip = require("jszip");
const out = process.argv[2];

const pages = [
  {
    rows: [["ARTICLE 1 : Objet"], ["Désignation", "Quantité", "Montant"], ["Pain & <beurre>", "1 234,50", "12a"], ["Total", "-3", "1\u202F000"],
      ["Texte \u0007avec un caractère de contrôle, des accents éèà, € et 語"], ["2) Durée"]],
    ocrText: "", textItems: ["Note ajoutée"],
  },
  { rows: [], ocrText: "", textItems: ["Seconde page"] },
  { rows: [], ocrText: "", textItems: [] },
];

// A 2 × 2 white JPEG, so the presentation carries a real picture.
const JPEG = Buffer.from(
  "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/yQALCAACAAIBAREA/8wABgAQEAX/2gAIAQEAAD8A0s8g/9k=",
  "base64");

const save = async (name, zip) => writeFileSync(join(out, name), await zip.generateAsync({ type: "nodebuffer" }));
await save("studio.xlsx", xlsxPackage(JSZip, pages));
await save("studio.docx", docxPackage(JSZip, pages));
await save("studio.pptx", pptxPackage(JSZip, [{ bytes: JPEG, width: 595, height: 842 }, { bytes: JPEG, width: 842, height: 595 }]));
writeFileSync(join(out, "studio.rtf"), rtfDocument(pages), "latin1");
writeFileSync(join(out, "studio.html"), htmlDocument(pages, "studio <test>"));
writeFileSync(join(out, "studio.csv"), csvDocument(pages));
