// What the mini player shows for a NowPlaying state. Pure.

/**
 * @typedef {Object} NowPlaying
 * @property {"media"|"music"} source
 * @property {boolean} active
 * @property {string} title
 * @property {string} cover   data URL or ""
 * @property {boolean} playing
 * @property {number} cur     seconds
 * @property {number} dur     seconds
 */

/** Two-digit minutes (not wrapped at 60), a colon and two-digit seconds; "00:00" for junk. */
function formatClock(seconds) {
  const value = Number(seconds);
  if (!Number.isFinite(value) || value < 0) return "00:00";
  const whole = Math.floor(value);
  const pad = (n) => String(n).padStart(2, "0");
  return `${pad(Math.floor(whole / 60))}:${pad(whole % 60)}`;
}

/** The bar's width in per cent, one decimal, at most 100; 0 without a duration. */
function progressPercent(cur, dur) {
  const current = Number(cur);
  const duration = Number(dur);
  if (!duration || !Number.isFinite(duration) || !Number.isFinite(current)) return 0;
  return Math.min(100, Math.max(0, Math.round((current / duration) * 1000) / 10));
}

/**
 * @param {NowPlaying|null} state
 * @param {string} currentApp
 * @returns {{visible: false} | {visible: true, cover: string, icon: string, title: string, time: string,
 *   percent: number, playLabel: string}}
 */
function miniPlayerDisplay(state, currentApp) {
  if (!state || !state.active || currentApp === state.source) return { visible: false };
  return {
    visible: true,
    cover: state.cover || "",
    icon: state.source === "music" ? "🎵" : "🎬",
    title: state.title || "En cours",
    time: `${formatClock(state.cur)} / ${formatClock(state.dur)}`,
    percent: progressPercent(state.cur, state.dur),
    playLabel: state.playing ? "⏸" : "▶",
  };
}

export { formatClock, miniPlayerDisplay, progressPercent };
