// The focus timer of the top bar: 25 minutes counted down once per second, per window and never
// stored. The clock is handed in, so the timer runs the same under test as in the page. No DOM.

const FOCUS_SECONDS = 1500;

const TEXTS = Object.freeze({
  paused: "⏱ Session Focus mise en pause.",
  started: "⏱ Session Focus 25 min lancée !",
  finished: "🎉 Session Focus terminée ! Accordez-vous 5 min de pause.",
  reset: "⏱ Minuteur Focus réinitialisé à 25:00.",
});

/** "MM:SS", minutes not wrapped at an hour. @param {number} seconds */
function clockText(seconds) {
  const whole = Math.max(0, Math.floor(seconds));
  const pad = (n) => String(n).padStart(2, "0");
  return `${pad(Math.floor(whole / 60))}:${pad(whole % 60)}`;
}

/**
 * The button's label: the time left while running, the time left and " (pause)" when paused part
 * way, else "Focus".
 * @param {number} remaining
 * @param {boolean} running
 */
function focusLabel(remaining, running) {
  if (running) return clockText(remaining);
  if (remaining < FOCUS_SECONDS) return `${clockText(remaining)} (pause)`;
  return "Focus";
}

/**
 * @typedef {Object} FocusTimerOptions
 * @property {(fn: () => void, ms: number) => unknown} setInterval
 * @property {(id: unknown) => void} clearInterval
 * @property {(text: string) => void} showToast
 * @property {() => void} chime                 played when a session ends
 * @property {(label: string, running: boolean) => void} onChange
 */

class FocusTimer {
  #remaining = FOCUS_SECONDS;
  #ticker = null;
  /** @type {FocusTimerOptions} */
  #options;

  /** @param {FocusTimerOptions} options */
  constructor(options) {
    this.#options = options;
  }

  get running() {
    return this.#ticker !== null;
  }

  get remaining() {
    return this.#remaining;
  }

  get label() {
    return focusLabel(this.#remaining, this.running);
  }

  /** A click: pauses a running session, otherwise starts (again from 25:00 after a finished one). */
  toggle() {
    if (this.running) {
      this.#stop();
      this.#options.showToast(TEXTS.paused);
    } else {
      if (this.#remaining <= 0) this.#remaining = FOCUS_SECONDS;
      this.#ticker = this.#options.setInterval(() => this.#tick(), 1000);
      this.#options.showToast(TEXTS.started);
    }
    this.#changed();
  }

  /** A right-click: stops and goes back to 25:00. */
  reset() {
    this.#stop();
    this.#remaining = FOCUS_SECONDS;
    this.#options.showToast(TEXTS.reset);
    this.#changed();
  }

  #tick() {
    this.#remaining -= 1;
    if (this.#remaining <= 0) {
      this.#stop();
      this.#remaining = FOCUS_SECONDS;
      this.#options.chime();
      this.#options.showToast(TEXTS.finished);
    }
    this.#changed();
  }

  #stop() {
    if (this.#ticker !== null) this.#options.clearInterval(this.#ticker);
    this.#ticker = null;
  }

  #changed() {
    this.#options.onChange(this.label, this.running);
  }
}

export { FOCUS_SECONDS, FocusTimer, clockText, focusLabel };
