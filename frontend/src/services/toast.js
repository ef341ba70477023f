// The page's toast: one line of text at the bottom of the window, hidden 4 s after the last call.
const TOAST_MS = 4000;
let hideTimer = 0;

/** @param {string} text shown as text, never as markup */
function showToast(text) {
  const toast = document.getElementById("voneToast");
  if (!toast) return;
  toast.textContent = String(text ?? "");
  toast.classList.add("show");
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => toast.classList.remove("show"), TOAST_MS);
}

export { showToast };
