// Builds the front end into the folder given as the first argument. The program embeds every file
// of that folder, so it holds exactly what the page loads:
//   index.html              the page
//   assets/index.js|.css    the main bundle (ES module) and its style sheet; assets/*-<hash>.js
//                           the chunks it imports when a view is first opened
//   modules/<name>.js       each editor module (src/studios/<name>/index.js) as a classic script
//   modules/styles.css      the modules' style sheet
//   vendor/                 the pinned libraries, byte for byte, and the offline OCR files
//   data/, icon.png         copied as they are; data/ombrelis-models.json is written from the
//                           letter models in src/views/templates/letter-models
import { cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const modulesDir = join(here, "node_modules");
const out = process.argv[2];
// The maker's web site as the build was configured (VONE_MAKER_WEB_HOST); the page names and opens it.
const makerWebHost = process.argv[3] ?? "www.velmarix.example";
// The companion service's web site and API as configured (VONE_OMBRELIS_SITE_HOST, VONE_OMBRELIS_API_HOST).
const ombrelisSiteHost = process.argv[4] ?? "www.ombrelis.example";
const ombrelisApiHost = process.argv[5] ?? "api.ombrelis.example";
const HOST_SHAPE = /^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$/;
if (!out || ![makerWebHost, ombrelisSiteHost, ombrelisApiHost].every((host) => HOST_SHAPE.test(host))) {
  console.error("usage: node build.mjs <output folder> [maker web host] [companion site host] [companion API host]");
  process.exit(2);
}
if (!existsSync(join(modulesDir, "esbuild-wasm"))) {
  console.error(`The front end's packages are missing: run
  npm ci --ignore-scripts --omit=optional --no-audit --no-fund
in ${here}`);
  process.exit(1);
}
const esbuild = await import("esbuild-wasm");

// The webview is WebKitGTK 2.50; syntax newer than this engine is lowered, APIs are not added.
const TARGET = ["safari17"];

const VENDOR_FILES = [
  ["jszip/dist/jszip.min.js", "vendor/jszip.min.js"],
  ["dompurify/dist/purify.min.js", "vendor/purify.min.js"],
  ["pdf-lib/dist/pdf-lib.min.js", "vendor/pdf-lib.min.js"],
  ["pdfjs-dist/build/pdf.min.js", "vendor/pdf.min.js"],
  ["pdfjs-dist/build/pdf.worker.min.js", "vendor/pdf.worker.min.js"],
  ["qrcode-generator/qrcode.js", "vendor/qrcode.js"],
  ["tesseract.js/dist/tesseract.min.js", "vendor/tesseract.min.js"],
  // Offline text recognition (src/services/ocr.js names these paths): the worker, the four
  // recognition cores among which the worker chooses (with or without SIMD, LSTM only or not;
  // each carries its WebAssembly inside) and the French and English language data.
  ["tesseract.js/dist/worker.min.js", "vendor/tesseract/worker.min.js"],
  ["tesseract.js-core/tesseract-core-simd-lstm.wasm.js", "vendor/tesseract/core/tesseract-core-simd-lstm.wasm.js"],
  ["tesseract.js-core/tesseract-core-lstm.wasm.js", "vendor/tesseract/core/tesseract-core-lstm.wasm.js"],
  ["tesseract.js-core/tesseract-core-simd.wasm.js", "vendor/tesseract/core/tesseract-core-simd.wasm.js"],
  ["tesseract.js-core/tesseract-core.wasm.js", "vendor/tesseract/core/tesseract-core.wasm.js"],
  ["@tesseract.js-data/fra/4.0.0/fra.traineddata.gz", "vendor/tesseract/lang/fra.traineddata.gz"],
  ["@tesseract.js-data/eng/4.0.0/eng.traineddata.gz", "vendor/tesseract/lang/eng.traineddata.gz"],
];

const common = {
  bundle: true,
  target: TARGET,
  charset: "utf8",
  legalComments: "none",
  minifyWhitespace: true,
  minifySyntax: true,
  logLevel: "warning",
  define: {
    __VONE_MAKER_WEB_HOST__: JSON.stringify(makerWebHost),
    __VONE_OMBRELIS_SITE_HOST__: JSON.stringify(ombrelisSiteHost),
    __VONE_OMBRELIS_API_HOST__: JSON.stringify(ombrelisApiHost),
  },
};

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

// The views other than the home are chunks of their own (dynamic imports), compiled when first
// opened. Their style sheets are all in assets/index.css, which esbuild writes for the entry; the
// copies it also writes beside each chunk are loaded by nothing and left out.
const main = await esbuild.build({
  ...common,
  entryPoints: { index: join(here, "src/main.js") },
  format: "esm",
  splitting: true,
  chunkNames: "[name]-[hash]",
  metafile: true,
  outdir: join(out, "assets"),
});
for (const file of Object.keys(main.metafile.outputs)) {
  if (file.endsWith(".css") && basename(file) !== "index.css") rmSync(file);
}

const studiosDir = join(here, "src/studios");
const studios = readdirSync(studiosDir, { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && existsSync(join(studiosDir, entry.name, "index.js")))
  .map((entry) => entry.name)
  .sort();
for (const name of studios) {
  await esbuild.build({
    ...common,
    entryPoints: [join(studiosDir, name, "index.js")],
    format: "iife",
    outfile: join(out, "modules", `${name}.js`),
  });
}
await esbuild.build({
  ...common,
  entryPoints: [join(studiosDir, "styles.css")],
  outfile: join(out, "modules", "styles.css"),
});
await esbuild.stop();

// The chunks the entry imports are named in the page as module preloads, so that the webview asks
// for them all at once instead of one level of imports after another.
const entryFile = Object.keys(main.metafile.outputs).find((file) => basename(file) === "index.js");
const preloads = new Set();
const visit = (file) => {
  for (const { path, kind } of main.metafile.outputs[file].imports) {
    if (kind === "import-statement" && !preloads.has(path)) {
      preloads.add(path);
      visit(path);
    }
  }
};
visit(entryFile);
const preloadTags = [...preloads].sort().map((file) => `<link rel="modulepreload" href="./assets/${basename(file)}">\n`).join("");
const page = readFileSync(join(here, "index.html"), "utf8");
const entryTag = '<script type="module" crossorigin src="./assets/index.js"></script>\n';
if (!page.includes(entryTag)) throw new Error("index.html no longer names the bundle as build.mjs expects");
writeFileSync(join(out, "index.html"), page.replace(entryTag, entryTag + preloadTags));

for (const [from, to] of VENDOR_FILES) {
  mkdirSync(dirname(join(out, to)), { recursive: true });
  cpSync(join(modulesDir, from), join(out, to));
}
cpSync(join(here, "icon.png"), join(out, "icon.png"));
if (existsSync(join(here, "data"))) cpSync(join(here, "data"), join(out, "data"), { recursive: true });
// The embedded copy of the letter-model catalogue, its pages on the companion site as configured.
const { embeddedCatalogue } = await import("./src/views/templates/letter-models/index.js");
mkdirSync(join(out, "data"), { recursive: true });
writeFileSync(join(out, "data", "ombrelis-models.json"),
  JSON.stringify(embeddedCatalogue({ name: "Ombrelis", siteUrl: `https://${ombrelisSiteHost}` })));
