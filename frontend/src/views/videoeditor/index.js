// The video editor view: the montage editor in the section `view-videoeditor`. Its handle adds
// media and opens .velmarix-vid projects for the shell.
import { BackendApi } from "../../services/index.js";
import { publishVideoCore } from "./core.js";
import { mountVideoEditor } from "./editor.js";
import "./videoeditor.css";

/** The video editor view, for the shell's view table. */
const videoEditorView = {
  /** @param {HTMLElement} section @param {import("../../shell/shell.js").ViewContext} ctx */
  build(section, ctx) {
    publishVideoCore();
    return mountVideoEditor(section, {
      backend: ctx.backend ?? BackendApi,
      showToast: ctx.showToast,
      downloadBlob: ctx.downloadBlob,
      isActive: () => (typeof ctx.currentApp === "function" ? ctx.currentApp() === "videoeditor" : true),
    });
  },
};

export { videoEditorView };
