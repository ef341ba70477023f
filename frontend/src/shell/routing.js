// Which app opens a file, decided by the extension of its name. Pure: the shell carries out the
// action.

/**
 * Actions, first matching row wins.
 * @type {ReadonlyArray<{extensions: string[], action: string}>}
 */
const OPEN_ROUTES = Object.freeze([
  { extensions: ["docx"], action: "docx" },
  { extensions: ["xlsx"], action: "xlsx" },
  { extensions: ["csv", "tsv"], action: "csv" },
  { extensions: ["pptx"], action: "pptx" },
  { extensions: ["pdf"], action: "pdf" },
  {
    extensions: ["png", "jpg", "jpeg", "webp", "gif", "bmp", "svg", "ico", "avif", "velmarix-img"],
    action: "image",
  },
  { extensions: ["velmarix-vid"], action: "video-project" },
  {
    extensions: ["mp4", "mkv", "webm", "avi", "mov", "m4v", "wmv", "flv", "ts", "m2ts", "mpg", "mpeg", "ogv"],
    action: "video",
  },
  { extensions: ["mp3", "wav", "flac", "ogg", "m4a", "aac", "opus", "wma"], action: "audio" },
  { extensions: ["txt", "md", "html", "htm", "rtf"], action: "text" },
  { extensions: ["eml"], action: "eml" },
  { extensions: ["ics"], action: "ics" },
  { extensions: ["vcf"], action: "vcf" },
  { extensions: ["voneenc"], action: "protected" },
]);

/** The filter of the top bar's open dialog. */
const OPEN_DIALOG_FILTER = Object.freeze({
  name: "Tous fichiers pris en charge",
  extensions: Object.freeze([
    "pdf", "docx", "xlsx", "pptx", "csv", "txt", "md", "eml", "ics", "vcf", "png", "jpg", "jpeg", "webp", "gif",
    "bmp", "svg", "mp4", "mkv", "webm", "avi", "mov", "mp3", "wav", "flac", "m4a", "voneenc",
  ]),
});

/**
 * The lower-cased text after the last dot of a file name; a name without a dot is its own
 * extension (a file named "pdf" is treated as a PDF).
 * @param {string} name
 */
function fileExtension(name) {
  const text = String(name ?? "");
  return text.slice(text.lastIndexOf(".") + 1).toLowerCase();
}

/**
 * @param {string} name
 * @returns {string|null} the action of the first matching row, null when none matches
 */
function routeFor(name) {
  const extension = fileExtension(name);
  return OPEN_ROUTES.find((route) => route.extensions.includes(extension))?.action ?? null;
}

/**
 * Splits the paths chosen in the open dialog: when more than one PDF was chosen, they go to the
 * PDF studio together and the other files follow one by one; otherwise every file is opened in
 * the order chosen.
 * @param {string[]} paths
 * @returns {{pdfBatch: string[], oneByOne: string[]}}
 */
function planOpening(paths) {
  const isPdf = (path) => routeFor(String(path).split(/[\\/]/).pop()) === "pdf";
  const pdfs = paths.filter(isPdf);
  if (pdfs.length > 1) return { pdfBatch: pdfs, oneByOne: paths.filter((path) => !isPdf(path)) };
  return { pdfBatch: [], oneByOne: [...paths] };
}

export { OPEN_DIALOG_FILTER, OPEN_ROUTES, fileExtension, planOpening, routeFor };
