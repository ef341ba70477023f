// Builds the front end into the folder given as the first argument: the page, its bundle and the
// pinned libraries, byte for byte as the program embeds them.
import { cpSync, mkdirSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error("usage: node build.mjs <output folder>");
  process.exit(2);
}

const vendorFiles = [
  ["jszip/dist/jszip.min.js", "vendor/jszip.min.js"],
  ["dompurify/dist/purify.min.js", "vendor/purify.min.js"],
  ["pdf-lib/dist/pdf-lib.min.js", "vendor/pdf-lib.min.js"],
  ["pdfjs-dist/build/pdf.min.js", "vendor/pdf.min.js"],
  ["pdfjs-dist/build/pdf.worker.min.js", "vendor/pdf.worker.min.js"],
  ["qrcode-generator/qrcode.js", "vendor/qrcode.js"],
  ["tesseract.js/dist/tesseract.min.js", "vendor/tesseract.min.js"],
];

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, "vendor"), { recursive: true });
cpSync(join(here, "index.html"), join(out, "index.html"));
for (const [from, to] of vendorFiles) cpSync(join(here, "node_modules", from), join(out, to));
