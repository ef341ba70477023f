// The media player's audio graph: the element's sound through six peaking filters, a gain that goes to
// 200 % and an analyser for the visualiser. Built once, at the first playback of a local file.
import { EQ_BANDS } from "./media-logic.js";

class MediaAudioGraph {
  /** @type {AudioContext} */ context;
  /** @type {BiquadFilterNode[]} */ filters;
  /** @type {GainNode} */ gain;
  /** @type {AnalyserNode} */ analyser;

  /** @param {HTMLMediaElement} element @param {number[]} gains */
  constructor(element, gains) {
    const Context = window.AudioContext ?? /** @type {any} */ (window).webkitAudioContext;
    this.context = new Context();
    const source = this.context.createMediaElementSource(element);
    this.filters = EQ_BANDS.map((band, i) => {
      const filter = this.context.createBiquadFilter();
      filter.type = "peaking";
      filter.frequency.value = band.frequency;
      filter.Q.value = 1.1;
      filter.gain.value = gains[i] ?? 0;
      return filter;
    });
    this.gain = this.context.createGain();
    this.analyser = this.context.createAnalyser();
    this.analyser.fftSize = 128;
    let previous = /** @type {AudioNode} */ (source);
    for (const node of [...this.filters, this.gain, this.analyser]) {
      previous.connect(node);
      previous = node;
    }
    this.analyser.connect(this.context.destination);
  }

  /** Resumes a suspended context (a refusal is ignored: playback goes on without sound). */
  resume() {
    if (this.context.state === "suspended") this.context.resume().catch(() => {});
  }

  setBand(index, gain) {
    if (this.filters[index]) this.filters[index].gain.value = gain;
  }

  /** The analyser's frequency bins, for the visualiser. */
  bins() {
    const data = new Uint8Array(this.analyser.frequencyBinCount);
    this.analyser.getByteFrequencyData(data);
    return data;
  }
}

export { MediaAudioGraph };
