// The music view: a track list played on two alternating decks through the local stream server, with
// crossfades, a 10-band equaliser and effects, a purist bypass, visualisers, A-B loop, sleep timer and
// per-file infos, favourites and covers kept in "music_meta".
import "../shared/players.css";
import "./music.css";
import { el } from "../../services/dom.js";
import { MusicAudioGraph } from "./audio-graph.js";
import { musicMarkup } from "./layout.js";
import {
  MUSIC_EXTENSIONS, MUSIC_PRESETS, SleepTimer, abClick, abJumpDue, artistLine, autoCrossfadeDue, balanceLabel,
  coverMime, crossfadeLabel, crossfadePlan, dbLabel, displayTitle, editedInfos, extension, fileName, graphSettings,
  isMusicFile, musicClock, nextRepeat, nextTrackIndex, previousAction, readMeta, recordOf, repeatLabel,
  spectrumBars, speedLabel, stem, trackCountLabel, trackFromPath, tracksForOpen, visibleTracks, vuLevel, wavePoints,
} from "./music-logic.js";

/** The music view, for the shell's view table. */
function createMusicView() {
  return { build: (section, ctx) => new MusicPlayer(section, ctx).handle() };
}

class MusicPlayer {
  #ctx;
  #root;
  /** @type {HTMLAudioElement[]} */ #decks;
  #current = 0;
  /** @type {MusicAudioGraph|null} */ #graph = null;
  #graphFailed = false;
  #meta = {};
  #tracks = [];
  #index = -1;
  #favoritesOnly = false;
  #search = "";
  #fade = 3;
  #curve = "smooth";
  #shuffle = false;
  #repeat = "all";
  #a = null;
  #b = null;
  #crossfading = false;
  #fadeTimer = 0;
  #purist = false;
  #settings = { preamp: 0, gains: Array(10).fill(0), balance: 0, reverb: 0, compressor: false, volume: 100, speed: 1, preservePitch: true };
  #viz = "spectrum";
  #peaks = [];
  #sleep = new SleepTimer({ now: () => Date.now(), setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (id) => clearTimeout(id) });

  constructor(section, ctx) {
    this.#ctx = ctx;
    section.innerHTML = musicMarkup();
    this.#root = section;
    this.#decks = ["muDeckA", "muDeckB"].map((id) => /** @type {HTMLAudioElement} */ (this.#byId(id)));
    for (const deck of this.#decks) deck.crossOrigin = "anonymous";
    this.#wire();
    this.#renderList();
    this.#renderTrack();
    ctx.backend.storeGet("music_meta", {}).then(
      (value) => {
        this.#meta = readMeta(value);
        this.#renderList();
        this.#renderTrack();
      },
      () => {},
    );
  }

  handle() {
    return {
      openAudioPath: (path) => this.openAudioPath(path),
      audioGraph: () => this.#graph,
    };
  }

  #byId(id) {
    return /** @type {HTMLElement} */ (this.#root.querySelector(`#${id}`));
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

  get #deck() {
    return this.#decks[this.#current];
  }

  get #other() {
    return this.#decks[1 - this.#current];
  }

  get #track() {
    return this.#tracks[this.#index] ?? null;
  }

  // -- opening ---------------------------------------------------------------------------------

  async openAudioPath(path) {
    const listing = await this.#ctx.backend.listSiblingMedia(path).catch(() => null);
    const { tracks, index } = tracksForOpen(listing, path);
    this.#tracks = tracks;
    await this.#play(index, false);
  }

  async #openDialog() {
    const paths = await this.#ctx.backend.pickFile([{ name: "Fichiers Audio Hi-Fi", extensions: MUSIC_EXTENSIONS }], true);
    if (!paths || paths.length === 0) return;
    if (paths.length === 1) {
      await this.openAudioPath(paths[0]);
      return;
    }
    this.#tracks = paths.map(trackFromPath);
    await this.#play(0, false);
  }

  async #addFolder() {
    const folder = await this.#ctx.backend.pickFolder();
    if (!folder) return;
    const files = await this.#ctx.backend.listFolderRename(folder, "").catch(() => []);
    const audio = (Array.isArray(files) ? files : []).filter((file) => file && typeof file.path === "string" && isMusicFile(file.name ?? file.path));
    if (audio.length === 0) {
      this.#toast("Aucun fichier audio trouvé dans ce dossier.");
      return;
    }
    for (const file of audio) {
      if (!this.#tracks.some((track) => track.path === file.path)) {
        this.#tracks.push({ path: file.path, name: file.name ?? fileName(file.path), ext: file.ext ?? extension(file.path), size: file.size ?? 0 });
      }
    }
    this.#renderList();
    this.#toast(`${audio.length} piste(s) ajoutée(s) !`);
    if (this.#index < 0) await this.#play(0, false);
  }

  // -- playing ---------------------------------------------------------------------------------

  #ensureGraph() {
    if (this.#graph || this.#graphFailed) return;
    try {
      this.#graph = new MusicAudioGraph(this.#decks);
      this.#graph.deckGains[this.#current].gain.value = 1;
      this.#graph.deckGains[1 - this.#current].gain.value = 0;
    } catch {
      this.#graphFailed = true;
      return;
    }
    this.#applySettings();
    this.#startVisualiser();
  }

  #applySettings() {
    const values = graphSettings({ purist: this.#purist, ...this.#settings });
    for (const deck of this.#decks) {
      deck.playbackRate = values.rate;
      deck.preservesPitch = values.preservePitch;
    }
    this.#graph?.apply(values);
  }

  async #play(i, fade) {
    if (i === null || i < 0 || i >= this.#tracks.length) return;
    this.#ensureGraph();
    this.#graph?.resume();
    const url = await this.#ctx.backend.mediaStreamUrl(this.#tracks[i].path).catch((error) => {
      this.#toast(String(error));
      return null;
    });
    if (!url) return;
    this.#index = i;
    this.#a = null;
    this.#b = null;
    this.#crossfading = false;
    clearTimeout(this.#fadeTimer);
    const graph = this.#graph;
    if (fade && this.#fade > 0 && !this.#deck.paused && graph) {
      this.#crossfade(url, graph);
    } else {
      for (const deck of this.#decks) deck.pause();
      const deck = this.#deck;
      this.#load(deck, url);
      if (graph) {
        graph.deckGains[this.#current].gain.cancelScheduledValues(graph.context.currentTime);
        graph.deckGains[1 - this.#current].gain.cancelScheduledValues(graph.context.currentTime);
        graph.deckGains[this.#current].gain.value = 1;
        graph.deckGains[1 - this.#current].gain.value = 0;
      }
      deck.play().catch(() => {});
    }
    this.#setText("muPlayBtn", "⏸ Pause");
    this.#renderList();
    this.#renderTrack();
  }

  #load(deck, url) {
    deck.src = url;
    deck.currentTime = 0;
    const values = graphSettings({ purist: this.#purist, ...this.#settings });
    deck.playbackRate = values.rate;
    deck.preservesPitch = values.preservePitch;
  }

  #crossfade(url, graph) {
    this.#crossfading = true;
    const outgoing = this.#deck;
    const incoming = this.#other;
    this.#load(incoming, url);
    incoming.play().catch(() => {});
    const now = graph.context.currentTime;
    const outGain = graph.deckGains[this.#current].gain;
    const inGain = graph.deckGains[1 - this.#current].gain;
    const plan = crossfadePlan({ duration: this.#fade, curve: this.#curve, now, currentGain: outGain.value });
    outGain.cancelScheduledValues(now);
    inGain.cancelScheduledValues(now);
    // An exponential ramp cannot start from silence: the held value is at least the ramp's floor.
    const exponential = plan.outgoing.kind === "exponential";
    outGain.setValueAtTime(exponential ? Math.max(plan.outgoing.from, 0.0001) : plan.outgoing.from, now);
    inGain.setValueAtTime(plan.incoming.from, now);
    if (exponential) {
      outGain.exponentialRampToValueAtTime(plan.outgoing.to, plan.outgoing.end);
      inGain.exponentialRampToValueAtTime(plan.incoming.to, plan.incoming.end);
    } else {
      outGain.linearRampToValueAtTime(plan.outgoing.to, plan.outgoing.end);
      inGain.linearRampToValueAtTime(plan.incoming.to, plan.incoming.end);
    }
    this.#current = 1 - this.#current;
    this.#fadeTimer = window.setTimeout(() => {
      outgoing.pause();
      outgoing.currentTime = 0;
      this.#crossfading = false;
    }, plan.pauseAfterMs);
  }

  #next(fade) {
    const next = nextTrackIndex({ count: this.#tracks.length, index: this.#index, repeat: this.#repeat, shuffle: this.#shuffle });
    if (next !== null) this.#play(next, fade);
    return next;
  }

  #pauseAll() {
    for (const deck of this.#decks) deck.pause();
    this.#setText("muPlayBtn", "▶ Lire");
    this.#renderTrack();
  }

  #onTimeUpdate(deck) {
    if (deck !== this.#deck) return;
    const time = deck.currentTime;
    const duration = deck.duration;
    this.#setText("muCurTime", musicClock(time));
    this.#setText("muDurTime", musicClock(duration));
    if (Number.isFinite(duration) && duration > 0) {
      /** @type {HTMLInputElement} */ (this.#byId("muSeek")).value = String(Math.round((time / duration) * 1000));
    }
    this.#sendNowPlaying();
    if (abJumpDue(this.#a, this.#b, time)) {
      deck.currentTime = this.#a;
      return;
    }
    if (autoCrossfadeDue({ crossfading: this.#crossfading, fade: this.#fade, duration, time })) this.#next(true);
  }

  #onEnded(deck) {
    if (deck !== this.#deck || this.#crossfading) return;
    if (this.#next(false) === null) this.#setText("muPlayBtn", "▶ Lire");
  }

  #sendNowPlaying(active = Boolean(this.#track) && Boolean(this.#deck.getAttribute("src"))) {
    const track = this.#track;
    const record = track ? recordOf(this.#meta, track.path) : null;
    window.dispatchEvent(new CustomEvent("vone-nowplaying", {
      detail: {
        source: "music", active, title: track ? displayTitle(this.#meta, track) : "", cover: record?.coverDataUrl ?? "",
        playing: !this.#deck.paused, cur: this.#deck.currentTime, dur: Number.isFinite(this.#deck.duration) ? this.#deck.duration : 0,
      },
    }));
  }

  // -- drawing ---------------------------------------------------------------------------------

  #renderList() {
    const shown = visibleTracks(this.#tracks, this.#meta, { favoritesOnly: this.#favoritesOnly, search: this.#search });
    this.#setText("muLibCount", trackCountLabel(shown.length));
    const list = this.#byId("muTrackList");
    if (shown.length === 0) {
      list.replaceChildren(el("div", { class: "mu-empty" }, "Cliquez sur « Ouvrir musiques » pour charger vos fichiers FLAC, WAV, MP3…"));
      return;
    }
    list.replaceChildren(...shown.map(({ track, index }) => {
      const record = recordOf(this.#meta, track.path);
      const label = `${index === this.#index ? "▶ " : ""}${record.favorite ? "❤️ " : ""}${record.title || stem(track.name || track.path)}`;
      const button = el("button", { type: "button", class: `mu-track${index === this.#index ? " active" : ""}` }, label);
      button.addEventListener("click", () => this.#play(index, this.#fade > 0));
      return button;
    }));
  }

  #renderTrack() {
    const track = this.#track;
    const cover = this.#byId("muCoverBox");
    const pill = this.#byId("muFormatPill");
    if (!track) {
      this.#setText("muTitle", "Aucune musique chargée");
      this.#setText("muArtist", "Ouvrez un fichier FLAC, WAV, MP3, OGG ou M4A");
      cover.replaceChildren("🎵");
      cover.classList.remove("spinning");
      pill.hidden = true;
      return;
    }
    const record = recordOf(this.#meta, track.path);
    const ext = (track.ext || extension(track.path)).toUpperCase() || "AUDIO";
    this.#setText("muTitle", displayTitle(this.#meta, track));
    this.#setText("muArtist", artistLine(this.#meta, track));
    this.#setText("muTrackExt", ext);
    pill.textContent = `${ext} • ${this.#purist ? "PURISTE BIT-PERFECT" : "EQ 10 BANDES"}`;
    pill.hidden = false;
    this.#setText("muFavBtn", record.favorite ? "❤️ Favori" : "🤍 Favori");
    if (record.coverDataUrl) {
      const image = el("img", { alt: "" });
      /** @type {HTMLImageElement} */ (image).src = record.coverDataUrl;
      cover.replaceChildren(image);
    } else {
      cover.replaceChildren("🎵");
    }
    this.#updateSpin();
  }

  #updateSpin() {
    const spinning = !this.#deck.paused && /** @type {HTMLInputElement} */ (this.#byId("muSpinChk")).checked && Boolean(this.#track);
    this.#byId("muCoverBox").classList.toggle("spinning", spinning);
  }

  #startVisualiser() {
    const canvas = /** @type {HTMLCanvasElement} */ (this.#byId("muVizCanvas"));
    // A few bars a frame are drawn as fast by the processor, and a canvas drawn by the graphics
    // card first prepares its programs for gradients: without a graphics card that stopped the
    // page for one to two seconds when the first track started.
    const context = canvas.getContext("2d", { willReadFrequently: true });
    const draw = () => {
      requestAnimationFrame(draw);
      const graph = this.#graph;
      if (!graph || !context) return;
      const { width, height } = canvas;
      context.fillStyle = "#070b14";
      context.fillRect(0, 0, width, height);
      if (this.#viz === "spectrum") {
        const bins = new Uint8Array(graph.analyser.frequencyBinCount);
        graph.analyser.getByteFrequencyData(bins);
        const gradient = context.createLinearGradient(0, height, 0, 0);
        gradient.addColorStop(0, "#2563eb");
        gradient.addColorStop(0.6, "#06b6d4");
        gradient.addColorStop(1, "#c084fc");
        for (const bar of spectrumBars(bins, this.#peaks, width, height)) {
          context.fillStyle = gradient;
          context.fillRect(bar.x, bar.y, bar.width, bar.height);
          context.fillStyle = "#f8fafc";
          context.fillRect(bar.x, bar.peakY, bar.width, 2.5);
        }
      } else if (this.#viz === "wave") {
        const samples = new Uint8Array(graph.analyser.fftSize);
        graph.analyser.getByteTimeDomainData(samples);
        context.strokeStyle = "#38bdf8";
        context.lineWidth = 2.5;
        context.beginPath();
        wavePoints(samples, width, height).forEach((point, i) => (i === 0 ? context.moveTo(point.x, point.y) : context.lineTo(point.x, point.y)));
        context.stroke();
      } else {
        const trackWidth = width - 96;
        graph.channels.forEach((analyser, i) => {
          const samples = new Uint8Array(analyser.fftSize);
          analyser.getByteTimeDomainData(samples);
          const level = vuLevel(samples);
          const y = i === 0 ? 54 : 124;
          context.fillStyle = "#94a3b8";
          context.font = "bold 16px sans-serif";
          context.fillText(i === 0 ? "L" : "R", 32, y + 24);
          context.fillStyle = "#1e293b";
          context.fillRect(64, y, trackWidth, 36);
          const gradient = context.createLinearGradient(64, 0, 64 + trackWidth, 0);
          gradient.addColorStop(0, "#10b981");
          gradient.addColorStop(0.75, "#f59e0b");
          gradient.addColorStop(1, "#ef4444");
          context.fillStyle = gradient;
          context.fillRect(64, y, level * trackWidth, 36);
        });
      }
    };
    requestAnimationFrame(draw);
  }

  // -- infos, favourites, cover ----------------------------------------------------------------

  #storeMeta() {
    this.#ctx.backend.storeSet("music_meta", this.#meta).catch(() => {});
  }

  #updateRecord(change) {
    const track = this.#track;
    if (!track) return;
    const stored = this.#meta[track.path] && typeof this.#meta[track.path] === "object" ? this.#meta[track.path] : {};
    Object.defineProperty(this.#meta, track.path, { value: { ...stored, ...change }, enumerable: true, configurable: true, writable: true });
    this.#storeMeta();
    this.#renderList();
    this.#renderTrack();
  }

  #editInfos() {
    const track = this.#track;
    if (!track) {
      this.#toast("Ouvrez d’abord une musique.");
      return;
    }
    const record = recordOf(this.#meta, track.path);
    const title = window.prompt("Titre de la piste :", displayTitle(this.#meta, track));
    if (title === null) return;
    const artist = window.prompt("Artiste :", record.artist);
    const album = window.prompt("Album :", record.album);
    const edited = editedInfos(record, title, artist, album);
    this.#updateRecord({ title: edited.title, artist: edited.artist, album: edited.album });
  }

  async #pickCover() {
    const track = this.#track;
    if (!track) {
      this.#toast("Ouvrez d’abord une musique.");
      return;
    }
    const [path] = await this.#ctx.backend.pickFile([{ name: "Pochette (JPG, PNG, WebP)", extensions: ["jpg", "jpeg", "png", "webp"] }]);
    if (!path) return;
    try {
      const file = await this.#ctx.backend.readFileDirect(path);
      const base64 = typeof file === "string" ? file : String(file?.base64 ?? "");
      this.#updateRecord({ coverDataUrl: `data:${coverMime(path)};base64,${base64}` });
      this.#toast("Pochette d’album enregistrée !");
    } catch (error) {
      this.#toast(`Erreur : ${String(error)}`);
    }
  }

  // -- settings --------------------------------------------------------------------------------

  #setBand(i, gain) {
    this.#settings.gains[i] = gain;
    /** @type {HTMLInputElement} */ (this.#byId(`meqBand${i}`)).value = String(gain);
    this.#setText(`meqV${i}`, dbLabel(gain));
  }

  #setPreamp(value) {
    this.#settings.preamp = value;
    /** @type {HTMLInputElement} */ (this.#byId("muPreamp")).value = String(value);
    this.#setText("muPreampV", dbLabel(value));
  }

  #resetDsp() {
    Object.assign(this.#settings, { balance: 0, reverb: 0, speed: 1, preservePitch: true, compressor: false });
    const controls = { muBal: "0", muRev: "0", muSpd: "100" };
    for (const [id, value] of Object.entries(controls)) /** @type {HTMLInputElement} */ (this.#byId(id)).value = value;
    /** @type {HTMLInputElement} */ (this.#byId("muPitchChk")).checked = true;
    /** @type {HTMLInputElement} */ (this.#byId("muCompChk")).checked = false;
    this.#setText("muBalLbl", balanceLabel(0));
    this.#setText("muRevLbl", "0");
    this.#setText("muSpdLbl", speedLabel(1));
    this.#applySettings();
  }

  #onMiniPlayerCommand(detail) {
    if (!detail || detail.source !== "music") return;
    const buttons = { toggle: "muPlayBtn", prev: "muPrevBtn", next: "muNextBtn" };
    if (buttons[detail.cmd]) {
      this.#byId(buttons[detail.cmd]).click();
      return;
    }
    if (detail.cmd !== "detach" && detail.cmd !== "stop") return;
    const track = this.#track;
    const time = this.#deck.currentTime;
    this.#pauseAll();
    this.#renderList();
    this.#sendNowPlaying(false);
    if (detail.cmd === "detach") {
      this.#ctx.backend.openAppWindow("music", track?.name || "Musique Hi-Fi", track?.path ?? null, time, true).catch(() => {});
    }
  }

  #wire() {
    const value = (id) => Number(/** @type {HTMLInputElement} */ (this.#byId(id)).value);
    const checked = (id) => /** @type {HTMLInputElement} */ (this.#byId(id)).checked;
    this.#on("muOpenBtn", "click", () => this.#openDialog());
    this.#on("muAddFolderBtn", "click", () => this.#addFolder());
    this.#on("muId3Btn", "click", () => this.#ctx.openInToolbox("exif"));
    this.#on("muBypassBtn", "click", () => {
      this.#purist = !this.#purist;
      const button = this.#byId("muBypassBtn");
      button.textContent = this.#purist ? "💎 Mode Puriste : BIT-PERFECT" : "✨ Puriste : DSP actif";
      button.style.borderColor = this.#purist ? "#10b981" : "";
      this.#toast(this.#purist ? "Mode Puriste activé : signal audio 100 % brut sans traitement." : "Égaliseur et effets DSP réactivés.");
      this.#applySettings();
      this.#renderTrack();
    });
    this.#on("muSleepSel", "change", () => {
      const select = /** @type {HTMLSelectElement} */ (this.#byId("muSleepSel"));
      const minutes = Number(select.value);
      this.#sleep.cancel();
      if (!minutes) {
        this.#toast("Minuterie de sommeil désactivée.");
        return;
      }
      this.#toast(`La musique s’arrêtera en douceur dans ${minutes} minutes.`);
      this.#sleep.start(minutes, () => {
        for (const deck of this.#decks) deck.pause();
        this.#setText("muPlayBtn", "▶ Lire");
        select.value = "0";
        this.#toast("⏱ Minuterie terminée — lecture mise en pause.");
      });
    });

    // Library.
    this.#on("muSearch", "input", () => {
      this.#search = /** @type {HTMLInputElement} */ (this.#byId("muSearch")).value;
      this.#renderList();
    });
    this.#on("muFavFilter", "click", () => {
      this.#favoritesOnly = !this.#favoritesOnly;
      this.#byId("muFavFilter").style.borderColor = this.#favoritesOnly ? "#ef4444" : "";
      this.#renderList();
    });
    this.#on("muClearPl", "click", () => {
      this.#tracks = [];
      this.#index = -1;
      for (const deck of this.#decks) deck.pause();
      this.#setText("muPlayBtn", "▶ Lire");
      this.#renderList();
      this.#renderTrack();
    });

    // Track.
    this.#on("muPickCoverBtn", "click", () => this.#pickCover());
    this.#on("muFavBtn", "click", () => {
      const track = this.#track;
      if (track) this.#updateRecord({ favorite: !recordOf(this.#meta, track.path).favorite });
    });
    this.#on("muEditMetaBtn", "click", () => this.#editInfos());
    for (const button of this.#root.querySelectorAll("[data-viz]")) {
      button.addEventListener("click", () => {
        this.#viz = button.getAttribute("data-viz") ?? "spectrum";
        for (const other of this.#root.querySelectorAll("[data-viz]")) other.classList.toggle("active", other === button);
      });
    }
    this.#on("muSpinChk", "change", () => this.#updateSpin());

    // Transport.
    this.#on("muPlayBtn", "click", () => {
      const deck = this.#deck;
      if (!deck.getAttribute("src")) {
        if (this.#tracks.length > 0) this.#play(0, false);
        return;
      }
      this.#graph?.resume();
      if (deck.paused) {
        deck.play().catch(() => {});
        this.#setText("muPlayBtn", "⏸ Pause");
      } else {
        deck.pause();
        this.#setText("muPlayBtn", "▶ Lire");
      }
    });
    this.#on("muPrevBtn", "click", () => {
      const action = previousAction(this.#deck.currentTime, this.#tracks.length, this.#index);
      if (action.restart) this.#deck.currentTime = 0;
      else if (action.index !== null) this.#play(action.index, this.#fade > 0);
    });
    this.#on("muNextBtn", "click", () => this.#next(this.#fade > 0));
    this.#on("muSeek", "input", () => {
      const duration = this.#deck.duration;
      if (Number.isFinite(duration) && duration > 0) this.#deck.currentTime = (value("muSeek") / 1000) * duration;
    });
    this.#on("muShufBtn", "click", () => {
      this.#shuffle = !this.#shuffle;
      this.#byId("muShufBtn").style.borderColor = this.#shuffle ? "#38bdf8" : "";
      this.#toast(this.#shuffle ? "Lecture aléatoire activée." : "Lecture aléatoire désactivée.");
    });
    this.#on("muRepBtn", "click", () => {
      this.#repeat = nextRepeat(this.#repeat);
      this.#setText("muRepBtn", repeatLabel(this.#repeat));
    });
    this.#on("muABBtn", "click", () => {
      const step = abClick(this.#a, this.#b, this.#deck.currentTime);
      this.#a = step.a;
      this.#b = step.b;
      this.#toast(step.toast);
    });
    this.#on("muVol", "input", () => {
      this.#settings.volume = value("muVol");
      this.#setText("muVolLbl", `${this.#settings.volume}%`);
      this.#applySettings();
    });

    // Rack tabs.
    for (const tab of this.#root.querySelectorAll("[data-mtab]")) {
      tab.addEventListener("click", () => {
        const name = tab.getAttribute("data-mtab");
        for (const other of this.#root.querySelectorAll("[data-mtab]")) other.classList.toggle("active", other === tab);
        for (const panel of this.#root.querySelectorAll("[data-mpanel]")) {
          /** @type {HTMLElement} */ (panel).hidden = panel.getAttribute("data-mpanel") !== name;
        }
      });
    }

    // Equaliser.
    this.#on("muEqPreset", "change", () => {
      const preset = MUSIC_PRESETS.find((p) => p.key === /** @type {HTMLSelectElement} */ (this.#byId("muEqPreset")).value);
      if (preset) preset.gains.forEach((gain, i) => this.#setBand(i, gain));
      this.#applySettings();
    });
    for (const band of this.#root.querySelectorAll("[data-meq]")) {
      band.addEventListener("input", () => {
        this.#setBand(Number(band.getAttribute("data-meq")), Number(/** @type {HTMLInputElement} */ (band).value));
        this.#applySettings();
      });
    }
    this.#on("muPreamp", "input", () => {
      this.#setPreamp(value("muPreamp"));
      this.#applySettings();
    });
    this.#on("muEqReset", "click", () => {
      for (let i = 0; i < 10; i += 1) this.#setBand(i, 0);
      this.#setPreamp(0);
      /** @type {HTMLSelectElement} */ (this.#byId("muEqPreset")).value = "flat";
      this.#applySettings();
    });

    // Transitions.
    this.#on("muXfRange", "input", () => {
      this.#fade = value("muXfRange");
      this.#setText("muXfLbl", crossfadeLabel(this.#fade));
    });
    this.#on("muXfCurve", "change", () => {
      this.#curve = /** @type {HTMLSelectElement} */ (this.#byId("muXfCurve")).value === "linear" ? "linear" : "smooth";
    });
    this.#on("muTestFadeBtn", "click", () => {
      const next = nextTrackIndex({ count: this.#tracks.length, index: this.#index, repeat: this.#repeat, shuffle: this.#shuffle });
      if (next === null || this.#tracks.length < 2) this.#toast("Chargez au moins 2 pistes pour tester la transition.");
      else this.#play(next, true);
    });

    // Effects.
    this.#on("muBal", "input", () => {
      this.#settings.balance = value("muBal");
      this.#setText("muBalLbl", balanceLabel(this.#settings.balance));
      this.#applySettings();
    });
    this.#on("muRev", "input", () => {
      this.#settings.reverb = value("muRev");
      this.#setText("muRevLbl", String(this.#settings.reverb));
      this.#applySettings();
    });
    this.#on("muSpd", "input", () => {
      this.#settings.speed = value("muSpd") / 100;
      this.#setText("muSpdLbl", speedLabel(this.#settings.speed));
      this.#applySettings();
    });
    this.#on("muPitchChk", "change", () => {
      this.#settings.preservePitch = checked("muPitchChk");
      this.#applySettings();
    });
    this.#on("muCompChk", "change", () => {
      this.#settings.compressor = checked("muCompChk");
      this.#applySettings();
    });
    this.#on("muDspReset", "click", () => this.#resetDsp());

    for (const deck of this.#decks) {
      deck.addEventListener("timeupdate", () => this.#onTimeUpdate(deck));
      deck.addEventListener("ended", () => this.#onEnded(deck));
      deck.addEventListener("play", () => this.#updateSpin());
      deck.addEventListener("pause", () => this.#updateSpin());
    }
    window.addEventListener("vone-miniplayer-cmd", (event) => this.#onMiniPlayerCommand(/** @type {CustomEvent} */ (event).detail));
  }
}

export { createMusicView };
