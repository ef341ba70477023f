// The mini player in the rail: shows what the media or music view plays while the user is in
// another app, and sends the user's commands back to that view.
import { miniPlayerDisplay } from "./player-format.js";

class MiniPlayer {
  /** @type {import("./player-format.js").NowPlaying|null} */
  #state = null;
  #currentApp;
  #switchApp;

  /** @param {{currentApp: () => string, switchApp: (id: string) => void}} shell */
  constructor({ currentApp, switchApp }) {
    this.#currentApp = currentApp;
    this.#switchApp = switchApp;
  }

  install() {
    window.addEventListener("vone-nowplaying", (event) => {
      const detail = /** @type {CustomEvent} */ (event).detail;
      this.#state = detail && typeof detail === "object" ? { ...detail } : null;
      this.refresh();
    });
    byId("voneMpOpen")?.addEventListener("click", () => {
      if (this.#state) this.#switchApp(this.#state.source);
    });
    const commands = [
      ["voneMpPrev", "prev"],
      ["voneMpNext", "next"],
      ["voneMpPlay", "toggle"],
      ["voneMpDetach", "detach"],
      ["voneMpStop", "stop"],
    ];
    for (const [id, cmd] of commands) byId(id)?.addEventListener("click", () => this.#send(cmd));
  }

  #send(cmd) {
    const state = this.#state;
    if (!state) return;
    window.dispatchEvent(new CustomEvent("vone-miniplayer-cmd", { detail: { source: state.source, cmd } }));
    if (cmd === "toggle") state.playing = !state.playing;
    if (cmd === "detach" || cmd === "stop") this.#state = null;
    this.refresh();
  }

  refresh() {
    const current = this.#currentApp();
    this.#placeVideo(current);
    const player = byId("voneMiniPlayer");
    if (!player) return;
    const display = miniPlayerDisplay(this.#state, current);
    if (!display.visible) {
      player.style.display = "none";
      return;
    }
    player.style.display = "flex";
    const icon = byId("voneMpIcon");
    if (icon) {
      if (display.cover) {
        const image = document.createElement("img");
        image.src = display.cover;
        image.alt = "";
        icon.replaceChildren(image);
      } else {
        icon.textContent = display.icon;
      }
    }
    setText("voneMpTitle", display.title);
    setText("voneMpTime", display.time);
    setText("voneMpPlay", display.playLabel);
    const bar = byId("voneMpBar");
    if (bar) bar.style.width = `${display.percent}%`;
  }

  // While a video plays and the user is elsewhere, the media view's own video element moves into
  // the rail (so the picture keeps playing); it goes back to the view's stage otherwise.
  #placeVideo(current) {
    const video = byId("mpVideo");
    const slot = byId("voneMpVideoSlot");
    if (!video || !slot) return;
    const state = this.#state;
    if (state && state.active && state.source === "media" && current !== "media") {
      if (video.parentElement !== slot) slot.append(video);
      slot.hidden = false;
      slot.style.display = "flex";
      return;
    }
    slot.style.display = "none";
    const stage = byId("mpStage");
    if (!stage || video.parentElement === stage) return;
    const visualiser = byId("mpAudioViz");
    if (visualiser && visualiser.parentElement === stage) stage.insertBefore(video, visualiser);
    else stage.append(video);
  }
}

function byId(id) {
  return document.getElementById(id);
}

function setText(id, text) {
  const element = byId(id);
  if (element) element.textContent = text;
}

export { MiniPlayer };
