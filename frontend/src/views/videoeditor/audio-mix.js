// The montage's sound: every media element feeds a gain (its clip's volume, 0 on a muted lane)
// into one bus that plays to the speakers and to a stream the export records. The audio context
// is made on the first user gesture that needs it (play, export, micro), since the engine keeps
// a context made earlier suspended; elements known before then are joined at that moment.

class AudioMix {
  /** @type {AudioContext|null} */
  #context = null;
  #bus = null;
  #destination = null;
  /** @type {Map<HTMLMediaElement, GainNode>} */
  #gains = new Map();
  #pending = new Set();

  /** Makes (or resumes) the audio context; call it from a user gesture. */
  ensure() {
    if (!this.#context) {
      const Context = globalThis.AudioContext ?? globalThis.webkitAudioContext;
      if (!Context) return null;
      this.#context = new Context();
      this.#bus = this.#context.createGain();
      this.#destination = this.#context.createMediaStreamDestination();
      this.#bus.connect(this.#context.destination);
      this.#bus.connect(this.#destination);
      for (const element of this.#pending) this.#join(element);
      this.#pending.clear();
    }
    if (this.#context.state === "suspended") this.#context.resume().catch(() => {});
    return this.#context;
  }

  get context() {
    return this.#context;
  }

  /** The bus node, for taps that record the mix. */
  get bus() {
    return this.#bus;
  }

  /** The mix as a media stream (null before the context exists). */
  get stream() {
    return this.#destination?.stream ?? null;
  }

  /** Routes an element through the mix (now, or once the context exists). */
  add(element) {
    if (this.#gains.has(element)) return;
    if (this.#context) this.#join(element);
    else this.#pending.add(element);
  }

  /** Forgets an element that is no longer used. */
  remove(element) {
    this.#pending.delete(element);
    const gain = this.#gains.get(element);
    if (gain) {
      gain.disconnect();
      this.#gains.delete(element);
    }
  }

  /**
   * Sets an element's level: through its gain once routed (the element itself at full volume),
   * else on the element, which cannot go above 1.
   */
  setLevel(element, level) {
    const gain = this.#gains.get(element);
    if (gain) {
      if (element.volume !== 1) element.volume = 1;
      if (Math.abs(gain.gain.value - level) > 1e-4) gain.gain.value = level;
    } else {
      const volume = Math.min(1, Math.max(0, level));
      if (element.volume !== volume) element.volume = volume;
    }
  }

  #join(element) {
    try {
      const source = this.#context.createMediaElementSource(element);
      const gain = this.#context.createGain();
      source.connect(gain);
      gain.connect(this.#bus);
      this.#gains.set(element, gain);
    } catch {
      // An element already routed elsewhere keeps playing on its own.
    }
  }
}

export { AudioMix };
