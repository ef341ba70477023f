// The signature import shared by the account dialog and the preferences: an image becomes an
// inline picture, an HTML file is cleaned, any other file gives its text.
import { sanitizeHtml } from "../../services/sanitize.js";

const SIGNATURE_FILTER = Object.freeze({
  name: "Signature (HTML, Texte ou Image)",
  extensions: ["html", "htm", "txt", "png", "jpg", "jpeg", "webp"],
});
const IMAGE_TYPES = Object.freeze({ png: "image/png", webp: "image/webp", jpg: "image/jpeg", jpeg: "image/jpeg" });

function extensionOf(path) {
  const name = String(path).slice(Math.max(String(path).lastIndexOf("/"), String(path).lastIndexOf("\\")) + 1);
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** Visible text of cleaned HTML. */
function visibleText(html) {
  const template = document.createElement("template");
  template.innerHTML = html;
  for (const hidden of template.content.querySelectorAll("style")) hidden.remove();
  return String(template.content.textContent ?? "").trim();
}

/**
 * Asks for a file and reads it as a signature.
 * @param {typeof import("../../services/backend.js").BackendApi} backend
 * @returns {Promise<{text: string, html: string}|null>} null when the dialog was cancelled
 */
async function importSignature(backend) {
  const [path] = await backend.pickFile([SIGNATURE_FILTER]);
  if (!path) return null;
  const extension = extensionOf(path);
  const imageType = IMAGE_TYPES[extension];
  if (imageType) {
    const file = await backend.readFileDirect(path);
    const data = String(file?.base64 ?? "").replace(/[^A-Za-z0-9+/=]/g, "");
    return {
      text: "",
      html: `<div style="margin-top:10px"><img src="data:${imageType};base64,${data}" alt="Signature" style="max-height:110px;max-width:340px;border-radius:6px"></div>`,
    };
  }
  const content = String((await backend.readTextFile(path)) ?? "");
  if (extension === "html" || extension === "htm") {
    // The signature is sent in every message and shown in the page: it is cleaned before it is kept.
    const html = sanitizeHtml(content, true);
    return { text: visibleText(html), html };
  }
  return { text: content.trim(), html: "" };
}

export { importSignature };
