// The mail view: the screen of accounts, folders, messages and the reading pane, with its dialogs.
// The controller keeps the state for the life of the page; the shell calls refresh once at start,
// render at every visit, and the handle's openCompose from the contacts and the palette.
import "./mail.css";
import { openAccountDialog } from "./account-dialog.js";
import { openCompose } from "./compose.js";
import { MailController } from "./controller.js";
import { openDelegation } from "./delegation.js";
import { openDrafts, openOutbox } from "./lists.js";
import { openEnlarged } from "./pane.js";
import { openPreferences } from "./prefs-dialog.js";
import { openRules } from "./rules.js";
import { drawScreen } from "./screen.js";

function createMailView() {
  /** @type {MailController|null} */
  let controller = null;

  /** The page's one controller, made with the first context the shell hands over. */
  function controllerFor(ctx) {
    if (controller) return controller;
    const m = new MailController(ctx);
    m.setDrawer(() => {
      if (ctx.section) drawScreen(ctx.section, m);
    });
    m.dialogs = {
      compose: (options) => openCompose(m, options),
      drafts: () => openDrafts(m),
      outbox: () => openOutbox(m),
      rules: () => openRules(m),
      delegation: () => openDelegation(m),
      account: (account, options) => openAccountDialog(m, account, options),
      prefs: (tab) => openPreferences(m, tab),
      enlarged: (message) => openEnlarged(m, message),
    };
    controller = m;
    return m;
  }

  return Object.freeze({
    build(section, ctx) {
      const m = controllerFor(ctx);
      return Object.freeze({
        openCompose: (options = {}) => m.dialogs.compose(options),
      });
    },
    render(section, ctx) {
      controllerFor(ctx).render();
    },
    refresh(ctx) {
      return controllerFor(ctx).refresh(true);
    },
    showMessage(message, ctx) {
      const m = controllerFor(ctx);
      if (message && typeof message === "object") m.state.selectedMsg = message;
    },
  });
}

export { createMailView };
