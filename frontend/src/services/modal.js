// The page's one modal dialog. Callers build its markup themselves and escape every outside text
// in it (escapeHtml) or clean it (sanitizeHtml).

function parts() {
  return {
    backdrop: document.getElementById("voneModalBackdrop"),
    box: document.getElementById("voneModalBox"),
  };
}

/**
 * Shows the modal with the given markup and returns its box element.
 * @param {string} html
 * @returns {HTMLElement}
 */
function openModal(html) {
  const { backdrop, box } = parts();
  box.innerHTML = html;
  backdrop.style.display = "flex";
  return box;
}

function closeModal() {
  const { backdrop } = parts();
  if (backdrop) backdrop.style.display = "none";
}

/** A click on the backdrop itself, not inside the box, closes the modal. */
function installModal() {
  const { backdrop } = parts();
  backdrop?.addEventListener("click", (event) => {
    if (event.target === backdrop) closeModal();
  });
}

export { closeModal, installModal, openModal };
