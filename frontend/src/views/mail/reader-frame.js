// The message frame: the cleaned message in a sandboxed frame filled through srcdoc, remote images
// hidden until the user allows them, and printing through a hidden frame.
import { sanitizeHtml } from "../../services/sanitize.js";
import { PRINT_SANDBOX, READER_SANDBOX, isRemoteSource, messageMarkup, readerDocument } from "./reader-doc.js";

const HIDDEN_IMAGE_TEXT = "[Image distante masquée]";
const PRINT_CLEANUP_MS = 1000;

/**
 * Cleans the message and, when asked, replaces its remote images by a short text.
 * @returns {{body: string, hidden: number}}
 */
function cleanMessageBody(message, blockImages) {
  const template = document.createElement("template");
  template.innerHTML = sanitizeHtml(messageMarkup(message), true);
  let hidden = 0;
  if (blockImages) {
    for (const image of template.content.querySelectorAll("img")) {
      if (!isRemoteSource(image.getAttribute("src"))) continue;
      const note = document.createElement("span");
      note.className = "vone-hidden-image";
      note.textContent = HIDDEN_IMAGE_TEXT;
      image.replaceWith(note);
      hidden += 1;
    }
  }
  // Every link opens outside (the document's base says "_blank"): a target of the message's own
  // choosing could aim at the frame itself or at a window of ours.
  for (const link of template.content.querySelectorAll("[target]")) link.removeAttribute("target");
  return { body: template.innerHTML, hidden };
}

/**
 * The frame document of a message and the number of images hidden in it.
 * @param {object} message
 * @param {{textSize: string, blockImages: boolean}} options
 */
function messageDocument(message, { textSize, blockImages }) {
  const { body, hidden } = cleanMessageBody(message, blockImages);
  return { html: readerDocument(body, { textSize, blockImages }), hidden };
}

/** A frame showing a document, with the reader's sandbox. */
function readerFrame(html, className) {
  const frame = document.createElement("iframe");
  frame.className = className;
  frame.setAttribute("sandbox", READER_SANDBOX);
  frame.setAttribute("referrerpolicy", "no-referrer");
  frame.title = "Message";
  frame.srcdoc = html;
  return frame;
}

/**
 * Prints a document through a temporary hidden frame, removed afterwards. Resolves when the print
 * call has returned.
 */
function printDocument(html) {
  return new Promise((resolve) => {
    const frame = document.createElement("iframe");
    frame.className = "mail-print-frame";
    frame.setAttribute("sandbox", PRINT_SANDBOX);
    frame.setAttribute("aria-hidden", "true");
    frame.tabIndex = -1;
    frame.addEventListener(
      "load",
      () => {
        try {
          frame.contentWindow?.focus();
          frame.contentWindow?.print();
        } catch (error) {
          console.warn("printing the message failed:", error);
        }
        setTimeout(() => frame.remove(), PRINT_CLEANUP_MS);
        resolve();
      },
      { once: true },
    );
    frame.srcdoc = html;
    document.body.append(frame);
  });
}

export { messageDocument, printDocument, readerFrame };
