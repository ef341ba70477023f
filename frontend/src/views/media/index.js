// The media player: local files through the local stream server (as they are, or converted live by
// ffmpeg from a given second), network streams, a playlist of the file's neighbours, subtitles,
// picture adjustments, a 200 % volume with an equaliser, snapshots, clips and the mini player.
import "../shared/players.css";
import "./media.css";
import { el } from "../../services/dom.js";
import { MediaAudioGraph } from "./audio-graph.js";
import { mediaMarkup } from "./layout.js";
import {
  DEFAULT_PICTURE, EQ_PRESETS, OPEN_EXTENSIONS, abLabel, abLoopDue, baseName, clampSeek, cleanedQuery, clipFormat,
  cueAt, gainLabel, isAudioPath, isAudioStream, isStreamAddress, loopLabel, matchingSubtitle, mediaVisualiserBars,
  muteIcon, nextAfterEnd, nextLoop, pictureFilter, pictureTransform, playbackDuration, playbackPosition,
  recordingSize, seekBarSecond, seekBarValue, shuffleLabel, snapshotName, stepIndex, streamTitle,
  subtitleOffsetLabel, timeLabel, volumeSettings,
} from "./media-logic.js";
import { parseSubtitles } from "./subtitles.js";

const errorText = (error) => (error && typeof error === "object" && "message" in error ? String(error.message) : String(error));

/** The media view, for the shell's view table. */
function createMediaView() {
  return { build: (section, ctx) => new MediaPlayer(section, ctx).handle() };
}

class MediaPlayer {
  #ctx;
  #root;
  /** @type {HTMLVideoElement} */ #video;
  // What plays.
  #path = null;
  #title = "";
  #audio = false;
  #mode = "direct";
  #liveOffset = 0;
  #knownDuration = 0;
  #seeking = false;
  #repairing = false;
  // The playlist.
  #playlist = [];
  #index = -1;
  #loop = "none";
  #shuffle = false;
  #a = null;
  #b = null;
  // Picture, sound and subtitles.
  #picture = { ...DEFAULT_PICTURE };
  #volume = 100;
  #eqGains = [0, 0, 0, 0, 0, 0];
  /** @type {MediaAudioGraph|null} */ #graph = null;
  #graphFailed = false;
  #cues = [];
  #subOffset = 0;
  #subSize = 24;
  #subColor = "#ffffff";
  #subShown = true;
  // Clip recording.
  /** @type {MediaRecorder|null} */ #recorder = null;
  #recordFrame = 0;

  constructor(section, ctx) {
    this.#ctx = ctx;
    section.innerHTML = mediaMarkup();
    this.#root = section;
    this.#video = /** @type {HTMLVideoElement} */ (this.#byId("mpVideo"));
    this.#video.crossOrigin = "anonymous";
    this.#wire();
    this.#renderPlaylist();
  }

  handle() {
    return {
      openMediaPath: (path, start = 0) => this.openFile(path, true, Number(start) || 0),
      audioGraph: () => this.#graph,
    };
  }

  #byId(id) {
    return /** @type {HTMLElement} */ (document.getElementById(id) ?? this.#root.querySelector(`#${id}`));
  }

  #setText(id, text) {
    this.#byId(id).textContent = text;
  }

  #on(id, type, listener) {
    this.#byId(id).addEventListener(type, listener);
  }

  #toast(text) {
    this.#ctx.showToast(text);
  }

  get #position() {
    return playbackPosition(this.#mode, this.#liveOffset, this.#video.currentTime);
  }

  get #duration() {
    return playbackDuration(this.#knownDuration, this.#video.duration);
  }

  get #hasSource() {
    return Boolean(this.#video.getAttribute("src"));
  }

  // -- opening ---------------------------------------------------------------------------------

  async openFile(path, withNeighbours, startSec = 0) {
    this.#path = path;
    this.#title = baseName(path);
    this.#audio = isAudioPath(path);
    this.#a = null;
    this.#b = null;
    this.#setText("mpABLabel", "");
    this.#byId("mpCodecBanner").hidden = true;
    this.#mode = "direct";
    this.#liveOffset = 0;
    this.#knownDuration = 0;
    this.#showStage();
    this.#setText("mpTitleLabel", this.#title);
    /** @type {HTMLInputElement} */ (this.#byId("mpSubQuery")).value = cleanedQuery(this.#title);

    const backend = this.#ctx.backend;
    let probe = await backend.mediaProbe(path).catch(() => null);
    if (probe && probe.recommendedMode !== "direct" && !probe.ffmpegReady) {
      this.#toast("⬇️ Installation unique du lecteur universel (MKV/AVI/HEVC/AC3)…");
      try {
        await backend.mediaInstallFfmpeg();
        probe = (await backend.mediaProbe(path).catch(() => null)) ?? probe;
      } catch {
        // Without ffmpeg the file is tried as it is.
      }
    }
    if (path !== this.#path) return;
    if (probe && probe.durationSec > 0) {
      this.#knownDuration = probe.durationSec;
      this.#setText("mpDurTime", timeLabel(probe.durationSec));
    }
    try {
      if (probe && probe.ffmpegReady && probe.recommendedMode !== "direct") {
        await this.#startLive(probe.recommendedMode === "full" ? "full" : "audio", startSec);
      } else {
        await this.#playDirect(path, startSec);
      }
    } catch (error) {
      this.#toast(`Erreur : ${errorText(error)}`);
    }
    if (withNeighbours) await this.#loadNeighbours(path);
    else this.#index = this.#playlist.findIndex((entry) => entry.path === path);
    this.#renderPlaylist();
  }

  #showStage() {
    this.#byId("mpEmpty").hidden = true;
    this.#video.hidden = this.#audio;
    this.#byId("mpAudioViz").hidden = !this.#audio;
  }

  async #playDirect(path, startSec) {
    this.#mode = "direct";
    const url = await this.#ctx.backend.mediaStreamUrl(path).catch((error) => {
      this.#toast(errorText(error));
      return null;
    });
    if (!url || path !== this.#path) return;
    this.#video.src = url;
    if (startSec > 0.2) {
      this.#video.addEventListener("loadedmetadata", () => { this.#video.currentTime = startSec; }, { once: true });
    }
    this.#startPlayback();
  }

  async #startLive(mode, second) {
    if (!this.#path) return;
    this.#mode = mode;
    this.#liveOffset = Math.max(0, second);
    const url = await this.#ctx.backend.mediaLiveUrl(this.#path, this.#liveOffset, mode);
    const video = this.#video;
    video.pause();
    video.removeAttribute("src");
    video.load();
    video.src = `${url}&cb=${Date.now()}`;
    this.#startPlayback();
  }

  #startPlayback() {
    this.#ensureGraph();
    this.#graph?.resume();
    this.#video.play().catch(() => {});
    this.#setText("mpPlayBtn", "⏸ Pause");
  }

  async #loadNeighbours(path) {
    try {
      const listing = await this.#ctx.backend.listSiblingMedia(path);
      this.#playlist = Array.isArray(listing?.files) ? listing.files : [];
      this.#index = typeof listing?.index === "number" ? listing.index : -1;
      this.#cues = [];
      this.#updateSubtitle();
      const subtitle = matchingSubtitle(listing?.subtitles, this.#title);
      if (subtitle) {
        const cues = parseSubtitles(await this.#ctx.backend.readTextFile(subtitle.path));
        if (cues.length > 0 && path === this.#path) {
          this.#cues = cues;
          this.#toast(`Sous-titres détectés automatiquement : ${subtitle.name}`);
        }
      }
    } catch {
      // The playlist and the cues stay as they were.
    }
  }

  async #openDialog(add) {
    const paths = await this.#ctx.backend.pickFile([{ name: "Vidéos & Musiques (tous formats)", extensions: OPEN_EXTENSIONS }], true);
    if (!paths || paths.length === 0) return;
    if (add && this.#playlist.length > 0) {
      for (const path of paths) {
        if (!this.#playlist.some((entry) => entry.path === path)) this.#playlist.push({ path, name: baseName(path), ext: "", size: 0 });
      }
      this.#renderPlaylist();
      this.#toast(`${paths.length} fichier(s) ajouté(s) à la liste.`);
      return;
    }
    await this.openFile(paths[0], true, 0);
  }

  #openStream(address) {
    const url = String(address ?? "").trim();
    if (!isStreamAddress(url)) {
      this.#toast("Veuillez saisir une URL de flux valide (http:// ou https://).");
      return;
    }
    this.#path = null;
    this.#mode = "direct";
    this.#liveOffset = 0;
    this.#knownDuration = 0;
    this.#title = streamTitle(url);
    this.#audio = isAudioStream(url);
    this.#showStage();
    this.#setText("mpTitleLabel", `📡 ${this.#title}`);
    this.#video.src = url;
    this.#video.play().catch(() => this.#toast("Flux réseau non lisible directement par le navigateur."));
    this.#setText("mpPlayBtn", "⏸ Pause");
    this.#toast(`📡 Lecture du flux : ${this.#title}`);
  }

  // -- seeking, repair -------------------------------------------------------------------------

  seek(second) {
    const target = clampSeek(second, this.#duration);
    if (this.#mode === "direct") this.#video.currentTime = target;
    else this.#startLive(this.#mode, target).catch((error) => this.#toast(`Erreur : ${errorText(error)}`));
  }

  async #repair(full) {
    if (!this.#path || this.#repairing) return;
    this.#repairing = true;
    const banner = this.#byId("mpCodecBanner");
    banner.hidden = false;
    try {
      const status = await this.#ctx.backend.mediaFfmpegStatus();
      if (!status) {
        this.#setText("mpCodecMsg", "⬇️ Installation unique du moteur vidéo universel (une seule fois, ~5 secondes)…");
        this.#toast("Installation du moteur vidéo universel…");
        await this.#ctx.backend.mediaInstallFfmpeg();
      }
      await this.#startLive(full ? "full" : "audio", this.#position);
      banner.hidden = true;
      this.#toast(full ? "🎬 Lecture universelle image + son démarrée en direct !" : "🔊 Lecture universelle audio démarrée en direct !");
    } catch (error) {
      this.#setText("mpCodecMsg", `⚠️ Impossible de décoder automatiquement : ${errorText(error)}`);
      this.#toast(`Erreur : ${errorText(error)}`);
    } finally {
      this.#repairing = false;
    }
  }

  // -- playlist --------------------------------------------------------------------------------

  #renderPlaylist() {
    const list = this.#byId("mpPlaylistItems");
    if (this.#playlist.length === 0) {
      list.replaceChildren(el("div", { class: "mp-playlist-empty" }, "Ouvrez un fichier vidéo ou audio pour remplir automatiquement la liste."));
      return;
    }
    list.replaceChildren(...this.#playlist.map((entry, i) => {
      const current = i === this.#index;
      const button = el("button", { type: "button", class: `mp-pl-item${current ? " active" : ""}` },
        current ? `▶ ${entry.name}` : `${i + 1}. ${entry.name}`);
      button.addEventListener("click", () => this.openFile(entry.path, false, 0));
      return button;
    }));
  }

  #step(step) {
    const next = stepIndex(this.#playlist.length, this.#index, step);
    if (next !== null) this.openFile(this.#playlist[next].path, false, 0);
  }

  #onEnded() {
    const next = nextAfterEnd({ count: this.#playlist.length, index: this.#index, loop: this.#loop, shuffle: this.#shuffle });
    if (next === "same" && this.#path) this.openFile(this.#path, false, 0);
    else if (typeof next === "number") this.openFile(this.#playlist[next].path, false, 0);
    else this.#setText("mpPlayBtn", "▶ Lire");
  }

  // -- time updates ----------------------------------------------------------------------------

  #onTimeUpdate() {
    const position = this.#position;
    const duration = this.#duration;
    if (!this.#seeking) {
      this.#setText("mpCurTime", timeLabel(position));
      this.#setText("mpDurTime", timeLabel(duration));
      const value = seekBarValue(position, duration);
      if (value !== null) /** @type {HTMLInputElement} */ (this.#byId("mpSeek")).value = String(value);
    }
    this.#sendNowPlaying();
    if (abLoopDue(this.#a, this.#b, position)) this.seek(this.#a);
    this.#updateSubtitle();
  }

  #sendNowPlaying(active = Boolean(this.#path) && this.#hasSource) {
    window.dispatchEvent(new CustomEvent("vone-nowplaying", {
      detail: {
        source: "media", active, title: this.#title, cover: "", playing: !this.#video.paused,
        cur: this.#position, dur: this.#duration,
      },
    }));
  }

  #updateSubtitle() {
    const overlay = this.#byId("mpSubOverlay");
    const cue = this.#subShown && this.#cues.length > 0 ? cueAt(this.#cues, this.#position - this.#subOffset) : null;
    if (!cue) {
      overlay.hidden = true;
      return;
    }
    overlay.textContent = cue.text;
    overlay.style.fontSize = `${this.#subSize}px`;
    overlay.style.color = this.#subColor;
    overlay.hidden = false;
  }

  // -- sound -----------------------------------------------------------------------------------

  #ensureGraph() {
    if (this.#graph || this.#graphFailed) return;
    try {
      this.#graph = new MediaAudioGraph(this.#video, this.#eqGains);
    } catch {
      this.#graphFailed = true;
      return;
    }
    this.#applyVolume(this.#volume);
    this.#drawVisualiser();
  }

  #applyVolume(value) {
    this.#volume = value;
    /** @type {HTMLInputElement} */ (this.#byId("mpVol")).value = String(value);
    /** @type {HTMLInputElement} */ (this.#byId("maBoost")).value = String(value);
    this.#setText("mpVolLbl", `${value}%`);
    this.#setText("maBoostV", String(value));
    const settings = volumeSettings(value, Boolean(this.#graph));
    this.#video.volume = settings.elementVolume;
    if (this.#graph && settings.gain !== null) this.#graph.gain.gain.value = settings.gain;
    this.#setText("mpMuteBtn", muteIcon(value, this.#video.muted));
  }

  #setBand(index, gain) {
    this.#eqGains[index] = gain;
    /** @type {HTMLInputElement} */ (this.#byId(`eqBand${index}`)).value = String(gain);
    this.#setText(`eqVal${index}`, gainLabel(gain));
    this.#graph?.setBand(index, gain);
  }

  #drawVisualiser() {
    const canvas = /** @type {HTMLCanvasElement} */ (this.#byId("mpAudioViz"));
    const draw = () => {
      requestAnimationFrame(draw);
      if (!this.#graph || !this.#audio || this.#video.paused) return;
      const context = canvas.getContext("2d");
      if (!context) return;
      context.fillStyle = "#090d16";
      context.fillRect(0, 0, canvas.width, canvas.height);
      const gradient = context.createLinearGradient(0, canvas.height, 0, 0);
      gradient.addColorStop(0, "#2563eb");
      gradient.addColorStop(1, "#38bdf8");
      context.fillStyle = gradient;
      for (const bar of mediaVisualiserBars(this.#graph.bins(), canvas.width, canvas.height)) {
        context.fillRect(bar.x, bar.y, bar.width, bar.height);
      }
      context.fillStyle = "#f8fafc";
      context.font = "bold 16px sans-serif";
      context.fillText(`🎵 ${this.#title}`, 22, 32);
    };
    requestAnimationFrame(draw);
  }

  // -- picture ---------------------------------------------------------------------------------

  #applyPicture() {
    const video = this.#video;
    video.style.filter = pictureFilter(this.#picture);
    video.style.transform = pictureTransform(this.#picture);
    video.style.objectFit = this.#picture.fit;
  }

  #resetPicture() {
    this.#picture = { ...DEFAULT_PICTURE };
    const values = { mvBri: 100, mvCon: 100, mvSat: 100, mvSep: 0 };
    for (const [id, value] of Object.entries(values)) /** @type {HTMLInputElement} */ (this.#byId(id)).value = String(value);
    /** @type {HTMLInputElement} */ (this.#byId("mvGray")).checked = false;
    /** @type {HTMLSelectElement} */ (this.#byId("mvAsp")).value = "contain";
    this.#applyPicture();
  }

  // -- snapshot and clip -----------------------------------------------------------------------

  #snapshot() {
    const video = this.#video;
    if (!video.videoWidth) {
      this.#toast("Ouvrez d’abord une vidéo.");
      return;
    }
    const canvas = document.createElement("canvas");
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext("2d");
    if (!context) return;
    context.filter = pictureFilter(this.#picture);
    context.drawImage(video, 0, 0);
    const name = snapshotName(video.currentTime);
    canvas.toBlob((blob) => blob && this.#ctx.downloadBlob(blob, name), "image/png");
  }

  #toggleRecording() {
    const video = this.#video;
    if (this.#recorder) {
      this.#stopRecording();
      return;
    }
    if (!video.videoWidth) {
      this.#toast("Ouvrez d’abord une vidéo.");
      return;
    }
    const format = typeof MediaRecorder === "undefined" ? null : clipFormat((type) => MediaRecorder.isTypeSupported(type), this.#title);
    if (!format) {
      this.#toast("Enregistrement indisponible pour ce média.");
      return;
    }
    const size = recordingSize(video.videoWidth, video.videoHeight);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    const paint = () => {
      if (context) {
        context.filter = pictureFilter(this.#picture);
        context.drawImage(video, 0, 0, size.width, size.height);
      }
      this.#recordFrame = requestAnimationFrame(paint);
    };
    paint();
    const stream = canvas.captureStream(30);
    const capture = /** @type {any} */ (video).captureStream ?? /** @type {any} */ (video).mozCaptureStream;
    if (typeof capture === "function") {
      try {
        for (const track of capture.call(video).getAudioTracks()) stream.addTrack(track);
      } catch {
        // The clip is recorded without sound.
      }
    }
    const chunks = [];
    let recorder;
    try {
      recorder = new MediaRecorder(stream, { mimeType: format.type });
    } catch (error) {
      cancelAnimationFrame(this.#recordFrame);
      this.#toast(`Erreur : ${errorText(error)}`);
      return;
    }
    recorder.addEventListener("dataavailable", (event) => {
      if (event.data && event.data.size > 0) chunks.push(event.data);
    });
    // An engine that accepts the type may still record nothing (WebKitGTK on GStreamer 1.22 cannot build
    // its encoder): the user is told rather than left waiting for a file that never comes.
    recorder.addEventListener("stop", () => {
      if (chunks.length > 0) this.#ctx.downloadBlob(new Blob(chunks, { type: format.type }), format.name);
      else this.#toast("Aucune image enregistrée : l’enregistrement d’extraits est indisponible sur ce système.");
    });
    this.#recorder = recorder;
    recorder.start(1000);
    if (video.paused) video.play().catch(() => {});
    this.#setText("mpRecBtn", "⏹ Arrêter & sauvegarder");
    this.#toast("Enregistrement de l’extrait retouché démarré… Cliquez à nouveau pour sauvegarder.");
  }

  #stopRecording() {
    const recorder = this.#recorder;
    this.#recorder = null;
    cancelAnimationFrame(this.#recordFrame);
    if (recorder && recorder.state !== "inactive") recorder.stop();
    this.#setText("mpRecBtn", "⏺ Enregistrer extrait");
  }

  async #togglePictureInPicture() {
    const video = /** @type {any} */ (this.#video);
    try {
      if (/** @type {any} */ (document).pictureInPictureElement) {
        await /** @type {any} */ (document).exitPictureInPicture();
      } else if (typeof video.requestPictureInPicture === "function" && /** @type {any} */ (document).pictureInPictureEnabled) {
        await video.requestPictureInPicture();
      } else {
        throw new Error("picture-in-picture");
      }
    } catch {
      this.#toast("Mini-lecteur indisponible pour ce média.");
    }
  }

  #toggleFullscreen() {
    const shell = this.#byId("mpShell");
    if (document.fullscreenElement) document.exitFullscreen?.().catch(() => {});
    else shell.requestFullscreen?.().catch(() => {});
  }

  // -- subtitles -------------------------------------------------------------------------------

  #activateCues(cues) {
    this.#cues = cues;
    this.#subShown = true;
    /** @type {HTMLInputElement} */ (this.#byId("mpSubToggle")).checked = true;
    this.#updateSubtitle();
  }

  async #searchSubtitles() {
    const query = /** @type {HTMLInputElement} */ (this.#byId("mpSubQuery")).value.trim();
    const results = this.#byId("mpSubResults");
    if (!query && !this.#path) {
      this.#toast("Entrez le titre de votre film ou ouvrez une vidéo.");
      return;
    }
    results.replaceChildren(el("div", { class: "mp-note" }, "⏳ Recherche de sous-titres gratuits…"));
    const lang = /** @type {HTMLSelectElement} */ (this.#byId("mpSubLang")).value;
    try {
      const hits = await this.#ctx.backend.searchSubtitles(query, lang, this.#path);
      if (!Array.isArray(hits) || hits.length === 0) {
        results.replaceChildren(el("div", { class: "mp-note" },
          "Aucun sous-titre trouvé pour ce titre. Essayez un titre plus court (ex: nom du film sans année)."));
        return;
      }
      results.replaceChildren(...hits.map((hit) => this.#resultItem(hit, lang)));
    } catch (error) {
      results.replaceChildren(el("div", { class: "mp-note" }, `❌ ${errorText(error)}`));
    }
  }

  #resultItem(hit, lang) {
    const button = el("button", { type: "button", class: "vone-btn" }, "⬇ Activer");
    button.addEventListener("click", async () => {
      button.textContent = "⏳…";
      try {
        const reply = await this.#ctx.backend.downloadSubtitle(String(hit.downloadUrl ?? ""), this.#path, lang);
        const cues = parseSubtitles(reply?.content ?? "");
        this.#activateCues(cues);
        this.#toast(`✅ Sous-titres téléchargés et activés (${cues.length} répliques) !`);
        button.textContent = "✓ Actif";
      } catch (error) {
        this.#toast(`Erreur téléchargement sous-titres : ${errorText(error)}`);
        button.textContent = "Réessayer";
      }
    });
    return el("div", { class: "mp-sub-item" },
      el("div", { class: "mp-sub-name" }, String(hit.fileName ?? "")),
      el("div", { class: "mp-note" }, `${String(hit.language ?? "")} • Note ${String(hit.rating ?? "")}`),
      button);
  }

  async #loadSubtitleFile() {
    const [path] = await this.#ctx.backend.pickFile([{ name: "Sous-titres (.srt, .vtt)", extensions: ["srt", "vtt"] }]);
    if (!path) return;
    try {
      const cues = parseSubtitles(await this.#ctx.backend.readTextFile(path));
      this.#activateCues(cues);
      this.#toast(`Sous-titres chargés (${cues.length} répliques).`);
    } catch (error) {
      this.#toast(`Erreur : ${errorText(error)}`);
    }
  }

  #shiftSubtitles(delta) {
    this.#subOffset = delta === null ? 0 : Math.round((this.#subOffset + delta) * 10) / 10;
    this.#setText("mpSubOffLbl", subtitleOffsetLabel(this.#subOffset));
    this.#updateSubtitle();
  }

  // -- play, keys, mini player -----------------------------------------------------------------

  #togglePlay() {
    if (!this.#hasSource) return;
    if (this.#video.paused) {
      this.#graph?.resume();
      this.#video.play().catch(() => {});
      this.#setText("mpPlayBtn", "⏸ Pause");
    } else {
      this.#video.pause();
      this.#setText("mpPlayBtn", "▶ Lire");
    }
  }

  // A live stream has no length, and the webview ignores seeks within such a stream while the element
  // keeps waiting for them to finish (its time stops): in a live mode a step only pauses, and moves
  // through the keys restart the stream like the other seeks.
  #frameStep() {
    this.#video.pause();
    if (this.#mode === "direct") this.#video.currentTime += 1 / 30;
    this.#setText("mpPlayBtn", "▶ Lire");
  }

  #nudge(seconds) {
    if (this.#mode === "direct") this.#video.currentTime = Math.max(0, this.#video.currentTime + seconds);
    else this.seek(this.#position + seconds);
  }

  #pauseAndRelease() {
    this.#video.pause();
    this.#setText("mpPlayBtn", "▶ Lire");
    this.#sendNowPlaying(false);
  }

  #onMiniPlayerCommand(detail) {
    if (!detail || detail.source !== "media") return;
    const buttons = { toggle: "mpPlayBtn", prev: "mpPrevBtn", next: "mpNextBtn" };
    if (buttons[detail.cmd]) {
      this.#byId(buttons[detail.cmd]).click();
    } else if (detail.cmd === "detach") {
      if (!this.#path) return;
      const position = this.#position;
      this.#pauseAndRelease();
      this.#ctx.backend.openAppWindow("media", this.#title || "Lecteur Vidéo", this.#path, position, true).catch(() => {});
    } else if (detail.cmd === "stop") {
      this.#pauseAndRelease();
    }
  }

  #onKey(event) {
    if (this.#ctx.currentApp() !== "media") return;
    const target = /** @type {HTMLElement|null} */ (event.target);
    if (target && ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName)) return;
    if (event.key === " ") {
      event.preventDefault();
      this.#togglePlay();
    } else if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
      event.preventDefault();
      this.#nudge(event.key === "ArrowRight" ? 5 : -5);
    } else if (event.key === "f" || event.key === "F") {
      this.#toggleFullscreen();
    } else if (event.key === "e" || event.key === "E") {
      this.#frameStep();
    }
  }

  // -- wiring ----------------------------------------------------------------------------------

  #wire() {
    const video = this.#video;
    const value = (id) => Number(/** @type {HTMLInputElement} */ (this.#byId(id)).value);
    this.#on("mpOpenBtn", "click", () => this.#openDialog(false));
    this.#on("mpEmptyOpen", "click", () => this.#openDialog(false));
    this.#on("mpAddPlBtn", "click", () => this.#openDialog(true));
    this.#on("mpStreamBtn", "click", () => {
      const answer = window.prompt("URL du flux réseau (HTTP/HTTPS, MP4, WebM, HLS, radio MP3/AAC…) :", "https://");
      if (answer && answer.trim() && answer.trim() !== "https://") this.#openStream(answer);
    });
    this.#on("mpStreamUrlGo", "click", () => {
      const text = /** @type {HTMLInputElement} */ (this.#byId("mpStreamUrlInput")).value.trim();
      if (text) this.#openStream(text);
    });
    this.#on("mpStreamUrlInput", "keydown", (event) => {
      if (/** @type {KeyboardEvent} */ (event).key === "Enter") this.#byId("mpStreamUrlGo").click();
    });
    this.#on("mpFixCodecBtn", "click", () => {
      if (!this.#path) {
        this.#toast("Ouvrez d’abord une vidéo.");
        return;
      }
      this.#setText("mpCodecMsg", "🔧 Lecture en direct instantanée : choisissez « Réparer le son » ou « Réparer image + son » sans aucune attente.");
      const banner = this.#byId("mpCodecBanner");
      banner.hidden = !banner.hidden;
    });
    this.#on("mpAutoFixFast", "click", () => this.#repair(false));
    this.#on("mpAutoFixFull", "click", () => this.#repair(true));
    this.#on("mpSnapBtn", "click", () => this.#snapshot());
    this.#on("mpRecBtn", "click", () => this.#toggleRecording());
    this.#on("mpPipBtn", "click", () => this.#togglePictureInPicture());
    this.#on("mpFullBtn", "click", () => this.#toggleFullscreen());

    video.addEventListener("timeupdate", () => this.#onTimeUpdate());
    video.addEventListener("ended", () => this.#onEnded());
    video.addEventListener("click", () => this.#togglePlay());
    video.addEventListener("loadedmetadata", () => {
      if (this.#path && !this.#audio && video.videoWidth === 0 && this.#mode !== "full") this.#repair(true);
    });
    video.addEventListener("error", () => {
      if (!this.#path || !this.#hasSource) return;
      if (this.#mode !== "full") {
        this.#repair(true);
      } else {
        this.#setText("mpCodecMsg", "⚠️ Ce fichier vidéo semble endommagé ou illisible.");
        this.#byId("mpCodecBanner").hidden = false;
      }
    });

    // Side tabs.
    for (const tab of this.#root.querySelectorAll("[data-mst]")) {
      tab.addEventListener("click", () => {
        const name = tab.getAttribute("data-mst");
        for (const other of this.#root.querySelectorAll("[data-mst]")) other.classList.toggle("active", other === tab);
        for (const panel of this.#root.querySelectorAll("[data-panel]")) {
          /** @type {HTMLElement} */ (panel).hidden = panel.getAttribute("data-panel") !== name;
        }
      });
    }

    // Playlist and A-B.
    this.#on("mpShufBtn", "click", () => {
      this.#shuffle = !this.#shuffle;
      this.#setText("mpShufBtn", shuffleLabel(this.#shuffle));
    });
    this.#on("mpLoopBtn", "click", () => {
      this.#loop = nextLoop(this.#loop);
      this.#setText("mpLoopBtn", loopLabel(this.#loop));
    });
    const showAB = () => this.#setText("mpABLabel", abLabel(this.#a, this.#b));
    // The points are positions in the file, as the loop compares them (a live stream's element time
    // restarts at 0 at each seek).
    this.#on("mpSetA", "click", () => { this.#a = this.#position; showAB(); });
    this.#on("mpSetB", "click", () => { this.#b = this.#position; showAB(); });
    this.#on("mpClrAB", "click", () => { this.#a = null; this.#b = null; showAB(); });
    this.#on("mpPrevBtn", "click", () => this.#step(-1));
    this.#on("mpNextBtn", "click", () => this.#step(1));

    // Transport.
    this.#on("mpPlayBtn", "click", () => this.#togglePlay());
    this.#on("mpBack10", "click", () => this.seek(this.#position - 10));
    this.#on("mpFwd10", "click", () => this.seek(this.#position + 10));
    this.#on("mpFrameBtn", "click", () => this.#frameStep());
    this.#on("mpSpeed", "change", () => { video.playbackRate = value("mpSpeed"); });
    const seekBar = /** @type {HTMLInputElement} */ (this.#byId("mpSeek"));
    seekBar.addEventListener("pointerdown", () => { this.#seeking = true; });
    seekBar.addEventListener("input", () => {
      const second = seekBarSecond(seekBar.value, this.#duration);
      this.#setText("mpCurTime", timeLabel(second));
      if (this.#mode === "direct" && this.#duration > 0) video.currentTime = second;
    });
    seekBar.addEventListener("change", () => {
      this.#seeking = false;
      if (this.#duration > 0) this.seek(seekBarSecond(seekBar.value, this.#duration));
    });
    window.addEventListener("pointerup", () => { this.#seeking = false; });

    // Volume and equaliser.
    this.#on("mpVol", "input", () => this.#applyVolume(value("mpVol")));
    this.#on("maBoost", "input", () => this.#applyVolume(value("maBoost")));
    this.#on("mpMuteBtn", "click", () => {
      video.muted = !video.muted;
      this.#setText("mpMuteBtn", video.muted ? "🔇" : "🔊");
    });
    this.#on("maPreset", "change", () => {
      const preset = EQ_PRESETS.find((p) => p.key === /** @type {HTMLSelectElement} */ (this.#byId("maPreset")).value);
      if (preset) preset.gains.forEach((gain, i) => this.#setBand(i, gain));
    });
    for (const band of this.#root.querySelectorAll("[data-band]")) {
      band.addEventListener("input", () => this.#setBand(Number(band.getAttribute("data-band")), Number(/** @type {HTMLInputElement} */ (band).value)));
    }

    // Picture.
    const pictureSliders = { mvBri: "brightness", mvCon: "contrast", mvSat: "saturation", mvSep: "sepia" };
    for (const [id, key] of Object.entries(pictureSliders)) {
      this.#on(id, "input", () => { this.#picture[key] = value(id); this.#applyPicture(); });
    }
    this.#on("mvGray", "change", () => {
      this.#picture.grayscale = /** @type {HTMLInputElement} */ (this.#byId("mvGray")).checked ? 100 : 0;
      this.#applyPicture();
    });
    this.#on("mvRotBtn", "click", () => { this.#picture.rotation = (this.#picture.rotation + 90) % 360; this.#applyPicture(); });
    this.#on("mvFlipBtn", "click", () => { this.#picture.mirror = !this.#picture.mirror; this.#applyPicture(); });
    this.#on("mvAsp", "change", () => {
      this.#picture.fit = /** @type {HTMLSelectElement} */ (this.#byId("mvAsp")).value;
      this.#applyPicture();
    });
    this.#on("mvReset", "click", () => this.#resetPicture());

    // Subtitles.
    this.#on("mpSubSearchBtn", "click", () => this.#searchSubtitles());
    this.#on("mpSubLoadBtn", "click", () => this.#loadSubtitleFile());
    this.#on("mpSubToggle", "change", () => {
      this.#subShown = /** @type {HTMLInputElement} */ (this.#byId("mpSubToggle")).checked;
      this.#updateSubtitle();
    });
    this.#on("mpSubMinus", "click", () => this.#shiftSubtitles(-0.5));
    this.#on("mpSubZero", "click", () => this.#shiftSubtitles(null));
    this.#on("mpSubPlus", "click", () => this.#shiftSubtitles(0.5));
    this.#on("mpSubSize", "input", () => {
      this.#subSize = value("mpSubSize");
      this.#setText("mpSubSzLbl", String(this.#subSize));
      this.#updateSubtitle();
    });
    for (const button of this.#root.querySelectorAll("[data-sub-color]")) {
      button.addEventListener("click", () => {
        this.#subColor = button.getAttribute("data-sub-color") ?? "#ffffff";
        this.#updateSubtitle();
      });
    }

    document.addEventListener("keydown", (event) => this.#onKey(event));
    window.addEventListener("vone-miniplayer-cmd", (event) => this.#onMiniPlayerCommand(/** @type {CustomEvent} */ (event).detail));
  }
}

export { createMediaView };
