// The three-note chime at the end of a focus session. The audio context class is handed in so the
// schedule can be checked without sound; without one (a webview without Web Audio) nothing plays.

const NOTES_HZ = [523.25, 659.25, 783.99];
const NOTE_SPACING_S = 0.14;

/** @param {(new () => AudioContext)|undefined} [AudioContextClass] */
function playChime(AudioContextClass = globalThis.AudioContext ?? globalThis.webkitAudioContext) {
  if (typeof AudioContextClass !== "function") return;
  let context;
  try {
    context = new AudioContextClass();
  } catch {
    return;
  }
  const start = context.currentTime;
  NOTES_HZ.forEach((frequency, i) => {
    const at = start + i * NOTE_SPACING_S;
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = "sine";
    oscillator.frequency.value = frequency;
    gain.gain.setValueAtTime(0.001, at);
    gain.gain.exponentialRampToValueAtTime(0.14, at + 0.04);
    gain.gain.exponentialRampToValueAtTime(0.001, at + 0.45);
    oscillator.connect(gain);
    gain.connect(context.destination);
    oscillator.start(at);
    oscillator.stop(at + 0.5);
  });
  // The context holds an audio device; it is let go once the last note has ended.
  const lastEnd = (NOTES_HZ.length - 1) * NOTE_SPACING_S + 0.5;
  setTimeout(() => context.close?.().catch?.(() => {}), Math.ceil(lastEnd * 1000) + 200);
}

export { playChime };
