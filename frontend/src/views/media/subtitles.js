// SRT and WebVTT subtitle files as a list of cues {start, end, text} (seconds), in the file's order.

/** One time stamp: the first comma becomes a point, then "h:m:s" or "m:s"; any other form is 0. */
function subtitleSeconds(text) {
  const parts = String(text ?? "").trim().replace(",", ".").split(":");
  const numbers = parts.map((part) => Number(part));
  if (numbers.some((n) => !Number.isFinite(n))) return 0;
  if (parts.length === 3) return numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
  if (parts.length === 2) return numbers[0] * 60 + numbers[1];
  return 0;
}

/**
 * Cues of an SRT or WebVTT text: blocks separated by blank lines, the first line with "-->" giving the
 * times, the following lines the text without markup tags. Blocks without text or whose end is not after
 * their start are dropped.
 * @param {string} content
 * @returns {{start: number, end: number, text: string}[]}
 */
function parseSubtitles(content) {
  const normalised = String(content ?? "").replace(/\r\n?/g, "\n");
  const cues = [];
  for (const block of normalised.split(/\n[ \t]*\n/)) {
    const lines = block.split("\n");
    const timing = lines.findIndex((line) => line.includes("-->"));
    if (timing < 0) continue;
    const [before, after] = lines[timing].split("-->");
    const start = subtitleSeconds(before);
    const end = subtitleSeconds(after.trim().split(/\s+/)[0] ?? "");
    const text = lines
      .slice(timing + 1)
      .join("\n")
      .replace(/<[^>]*>/g, "")
      .trim();
    if (text && end > start) cues.push({ start, end, text });
  }
  return cues;
}

export { parseSubtitles, subtitleSeconds };
