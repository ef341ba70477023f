// SubRip subtitle text: reading cues (WebVTT cues read the same way) and writing them.

const TIME = /^(?:(\d+):)?(\d{1,2}):(\d{1,2})(?:[,.](\d{1,3}))?$/;

/** Seconds of a time such as 00:01:02,345 (a full stop for the comma; short milliseconds padded). */
function parseSrtTime(text) {
  const match = TIME.exec(String(text ?? "").trim());
  if (!match) return NaN;
  const [, hours, minutes, seconds, millis] = match;
  return Number(hours ?? 0) * 3600 + Number(minutes) * 60 + Number(seconds) + Number((millis ?? "0").padEnd(3, "0")) / 1000;
}

/**
 * The cues of a subtitle text, in file order: those with a text and an end after their start.
 * The end time is the first non-empty token after the arrow, so extra blanks around it are harmless.
 * @param {string} text
 * @returns {{number: number, start: number, end: number, text: string}[]}
 */
function parseSrt(text) {
  const cues = [];
  const blocks = String(text ?? "").replace(/\r/g, "").split(/\n[ \t]*\n/);
  for (const block of blocks) {
    const lines = block.split("\n");
    const at = lines.findIndex((line) => line.includes("-->"));
    if (at < 0) continue;
    const [left, right] = [lines[at].slice(0, lines[at].indexOf("-->")), lines[at].slice(lines[at].indexOf("-->") + 3)];
    const start = parseSrtTime(left);
    const end = parseSrtTime(right.trim().split(/\s+/)[0] ?? "");
    const body = lines.slice(at + 1).join("\n").trim();
    if (!body || !Number.isFinite(start) || !Number.isFinite(end) || !(end > start)) continue;
    const number = at > 0 ? Number.parseInt(lines[at - 1].trim(), 10) : NaN;
    cues.push({ number: Number.isFinite(number) ? number : cues.length + 1, start, end, text: body });
  }
  return cues;
}

/** HH:MM:SS,mmm of a time in seconds, rounded to the millisecond and at least 0. */
function formatSrtTime(seconds) {
  const total = Math.max(0, Math.round((Number.isFinite(seconds) ? seconds : 0) * 1000));
  const pad = (value, width) => String(value).padStart(width, "0");
  const hours = Math.floor(total / 3_600_000);
  const minutes = Math.floor(total / 60_000) % 60;
  const secs = Math.floor(total / 1000) % 60;
  return `${pad(hours, 2)}:${pad(minutes, 2)}:${pad(secs, 2)},${pad(total % 1000, 3)}`;
}

/** SubRip text of cues {start, end, text}, numbered from 1. */
function writeSrt(cues) {
  return cues.map((cue, index) =>
    `${index + 1}\n${formatSrtTime(cue.start)} --> ${formatSrtTime(cue.end)}\n${cue.text}\n`).join("\n");
}

export { formatSrtTime, parseSrt, parseSrtTime, writeSrt };
