// The rail and the top bar: app buttons, the open button, new window and always-on-top, and the
// window event by which a rail button's menu opens an app in a new window.

const PIN_TOOLTIP_ON = "Fenêtre épinglée au premier plan (cliquer pour libérer)";
const PIN_TOOLTIP_OFF = "Garder cette fenêtre toujours au premier plan";

/**
 * @param {import("./shell.js").Shell} shell
 * @param {{setWindowAlwaysOnTop: (on: boolean) => Promise<unknown>, showToast: (text: string) => void}} services
 */
function installChrome(shell, { setWindowAlwaysOnTop, showToast }) {
  for (const button of document.querySelectorAll(".vone-nav-btn")) {
    button.addEventListener("click", () => shell.switchApp(button.getAttribute("data-app") || "home"));
  }
  on("voneBrandHome", () => shell.switchApp("home"));
  on("topDefaultAppsBtn", () => shell.switchApp("settings"));
  on("topOpenFileBtn", () => {
    shell.openFromDialog().catch((error) => console.warn("open dialog failed:", error));
  });
  on("topNewWinBtn", () => shell.openNewWindow());
  window.addEventListener("vone-open-newwin", (event) => {
    shell.openNewWindow(/** @type {CustomEvent} */ (event).detail?.appId);
  });

  keepTooltips();

  // The flag is per window and never stored: every window starts unpinned.
  let pinned = false;
  on("topPinWinBtn", (button) => {
    pinned = !pinned;
    setWindowAlwaysOnTop(pinned).catch(() => {});
    button.classList.toggle("is-active", pinned);
    button.title = pinned ? PIN_TOOLTIP_ON : PIN_TOOLTIP_OFF;
    showToast(pinned ? "Fenêtre épinglée au premier plan !" : "Fenêtre désépinglée.");
  });
}

/**
 * In narrow windows the secondary top-bar buttons show their icon only: a button without a
 * tooltip of its own shows its label as tooltip, kept in step when the language or the theme
 * changes the label.
 */
function keepTooltips() {
  for (const button of document.querySelectorAll(".vone-top-optional")) {
    const label = button.querySelector(".vone-btn-label");
    if (!label || button.hasAttribute("title")) continue;
    const mirror = () => {
      button.title = label.textContent?.trim() ?? "";
    };
    mirror();
    new MutationObserver(mirror).observe(label, { childList: true, characterData: true, subtree: true });
  }
}

function on(id, handler) {
  const element = document.getElementById(id);
  element?.addEventListener("click", () => handler(element));
}

export { installChrome };
