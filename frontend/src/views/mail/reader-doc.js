// The document of the message frame: a whole HTML page around the cleaned message. Pure; the
// cleaning and the hiding of remote images happen before (reader-frame.js).
import { escapeHtml } from "../../services/format.js";

const TEXT_SIZES = Object.freeze({ xlarge: "19px", large: "16.5px" });

/** The frame's sandbox: links may open (through the desktop), nothing in the message runs. */
const READER_SANDBOX = "allow-popups allow-popups-to-escape-sandbox";
/** The hidden print frame: the page must reach its window to print it; still no scripts. */
const PRINT_SANDBOX = "allow-same-origin allow-modals";

/** The message body before cleaning: its HTML, else its text in a pre element. */
function messageMarkup(message) {
  const html = String(message?.html ?? "");
  if (html.trim()) return html;
  return `<pre style="white-space:pre-wrap;font-family:inherit;margin:0">${escapeHtml(message?.text ?? "")}</pre>`;
}

/**
 * The whole page. While remote images are blocked the page also forbids every image source but
 * inline data, so that nothing in the message (a style's background, a srcset) can load one.
 * @param {string} cleanBody  the cleaned body
 * @param {{textSize?: string, blockImages?: boolean}} options
 */
function readerDocument(cleanBody, { textSize = "normal", blockImages = false } = {}) {
  const fontSize = TEXT_SIZES[textSize] ?? "14.5px";
  const policy = blockImages
    ? '<meta http-equiv="Content-Security-Policy" content="img-src data:">'
    : "";
  return `<!DOCTYPE html><html><head><meta charset="utf-8">${policy}<base target="_blank"><style>
html,body{margin:0}
body{padding:18px 22px;background:#ffffff;color:#1f2937;font-family:'Segoe UI',Arial,Helvetica,sans-serif;font-size:${fontSize};line-height:1.6;overflow-wrap:anywhere}
img{max-width:100%;height:auto}
table{max-width:100%}
a{color:#2563eb;text-decoration:underline}
blockquote{margin:0 0 0 8px;padding-left:12px;border-left:2px solid #cbd5e1}
.vone-hidden-image{color:#94a3b8;font-size:12px}
</style></head><body>${cleanBody}</body></html>`;
}

/** True for an image source that would be fetched from the network. */
function isRemoteSource(src) {
  return /^https?:\/\//i.test(String(src ?? "").trim());
}

export { PRINT_SANDBOX, READER_SANDBOX, isRemoteSource, messageMarkup, readerDocument };
