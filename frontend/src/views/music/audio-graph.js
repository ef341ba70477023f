// The music view's audio graph: two decks with their own gains into a preamplifier, ten peaking
// filters, a compressor, dry and reverberated paths, a panner, the master gain and the analysers.
import { MUSIC_BANDS, impulseSamples } from "./music-logic.js";

class MusicAudioGraph {
  /** @type {AudioContext} */ context;
  /** @type {GainNode[]} */ deckGains;
  /** @type {GainNode} */ preamp;
  /** @type {BiquadFilterNode[]} */ filters;
  /** @type {DynamicsCompressorNode} */ compressor;
  /** @type {GainNode} */ dry;
  /** @type {GainNode} */ wet;
  /** @type {ConvolverNode} */ convolver;
  /** @type {StereoPannerNode} */ panner;
  /** @type {GainNode} */ master;
  /** @type {AnalyserNode} */ analyser;
  /** @type {AnalyserNode[]} */ channels;

  /** @param {HTMLMediaElement[]} decks */
  constructor(decks) {
    const Context = window.AudioContext ?? /** @type {any} */ (window).webkitAudioContext;
    const context = new Context();
    this.context = context;
    this.preamp = context.createGain();
    this.deckGains = decks.map((deck, i) => {
      const gain = context.createGain();
      gain.gain.value = i === 0 ? 1 : 0;
      context.createMediaElementSource(deck).connect(gain);
      gain.connect(this.preamp);
      return gain;
    });
    this.filters = MUSIC_BANDS.map((band) => {
      const filter = context.createBiquadFilter();
      filter.type = "peaking";
      filter.frequency.value = band.frequency;
      filter.Q.value = 1.4;
      filter.gain.value = 0;
      return filter;
    });
    let previous = /** @type {AudioNode} */ (this.preamp);
    for (const filter of this.filters) {
      previous.connect(filter);
      previous = filter;
    }
    this.compressor = context.createDynamicsCompressor();
    this.compressor.threshold.value = -18;
    this.compressor.ratio.value = 4;
    previous.connect(this.compressor);
    this.dry = context.createGain();
    this.dry.gain.value = 1;
    // The convolver gets its impulse when reverberation is first asked for (apply): preparing it
    // stops the page for half a second, which the first track played would otherwise wait for.
    const convolver = context.createConvolver();
    this.convolver = convolver;
    this.wet = context.createGain();
    this.wet.gain.value = 0;
    this.compressor.connect(this.dry);
    this.compressor.connect(convolver);
    convolver.connect(this.wet);
    this.panner = context.createStereoPanner();
    this.dry.connect(this.panner);
    this.wet.connect(this.panner);
    this.master = context.createGain();
    this.panner.connect(this.master);
    this.analyser = context.createAnalyser();
    this.analyser.fftSize = 256;
    this.master.connect(this.analyser);
    this.analyser.connect(context.destination);
    const splitter = context.createChannelSplitter(2);
    this.master.connect(splitter);
    this.channels = [0, 1].map((i) => {
      const analyser = context.createAnalyser();
      analyser.fftSize = 128;
      splitter.connect(analyser, i);
      return analyser;
    });
  }

  #impulse() {
    const samples = impulseSamples(this.context.sampleRate);
    const impulse = this.context.createBuffer(2, samples[0].length, this.context.sampleRate);
    samples.forEach((channel, i) => impulse.getChannelData(i).set(channel));
    return impulse;
  }

  resume() {
    if (this.context.state === "suspended") this.context.resume().catch(() => {});
  }

  /** @param {ReturnType<typeof import("./music-logic.js").graphSettings>} values */
  apply(values) {
    this.preamp.gain.value = values.preamp;
    values.filters.forEach((gain, i) => { this.filters[i].gain.value = gain; });
    this.panner.pan.value = values.pan;
    this.dry.gain.value = values.dry;
    if (values.wet > 0 && !this.convolver.buffer) this.convolver.buffer = this.#impulse();
    this.wet.gain.value = values.wet;
    this.compressor.ratio.value = values.ratio;
    this.master.gain.value = values.master;
  }
}

export { MusicAudioGraph };
