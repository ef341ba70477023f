// Pure rules of the PC monitor: the histories, the chart geometry, the process list and the
// refresh rhythm.

const HISTORY_LENGTH = 36;
const LISTED_PROCESSES = 70;
const FAST_REFRESH_MS = 650;
const REFRESH_MS = 3000;

/** A percentage that is not a finite number counts as 0. @param {unknown} value */
function percent(value) {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** The snapshot with its numbers and lists made safe to draw. @param {any} snapshot */
function normaliseSnapshot(snapshot) {
  const list = (value) => (Array.isArray(value) ? value : []);
  return {
    ...snapshot,
    cpuUsagePct: percent(snapshot?.cpuUsagePct),
    memPct: percent(snapshot?.memPct),
    gpus: list(snapshot?.gpus),
    disks: list(snapshot?.disks),
    processes: list(snapshot?.processes),
  };
}

/** The history with a value appended, the oldest dropped beyond 36. @param {number[]} history @param {number} value */
function pushHistory(history, value) {
  return [...history, value].slice(-HISTORY_LENGTH);
}

/**
 * The chart's points: x = i ÷ (n − 1) × width, y = height − clamp(v, 0, 100) ÷ 100 × (height − 8) − 4;
 * a single value is drawn twice, so that it makes a line.
 * @param {number[]} history @param {number} width @param {number} height
 * @returns {Array<[number, number]>}
 */
function chartPoints(history, width, height) {
  const values = history.length === 1 ? [history[0], history[0]] : history;
  const n = values.length;
  return values.map((value, i) => [
    (i / (n - 1)) * width,
    height - (Math.min(100, Math.max(0, value)) / 100) * (height - 8) - 4,
  ]);
}

/**
 * The processes kept by the search (name or pid) and sorted: "cpu" by load, "name" by name in
 * locale order, otherwise by memory, largest first.
 * @param {Array<{pid: number, name: string, cpu: number, memoryBytes: number}>} processes
 * @param {string} search @param {string} sort
 */
function visibleProcesses(processes, search, sort) {
  const needle = String(search ?? "").toLowerCase();
  const kept = needle
    ? processes.filter((p) => String(p?.name ?? "").toLowerCase().includes(needle) || String(p?.pid ?? "").includes(needle))
    : [...processes];
  if (sort === "cpu") kept.sort((a, b) => percent(b.cpu) - percent(a.cpu));
  else if (sort === "name") kept.sort((a, b) => String(a.name ?? "").localeCompare(String(b.name ?? "")));
  else kept.sort((a, b) => (Number(b.memoryBytes) || 0) - (Number(a.memoryBytes) || 0));
  return kept;
}

/** "Allumé depuis 3 h 07 min" uses whole hours and minutes. @param {unknown} seconds */
function uptimeParts(seconds) {
  const total = Math.max(0, Math.floor(Number(seconds) || 0));
  return { hours: Math.floor(total / 3600), minutes: Math.floor((total % 3600) / 60) };
}

/** The delay before the next refresh: fast until the chart has two points. @param {number[]} cpuHistory */
function nextRefreshDelay(cpuHistory) {
  return cpuHistory.length < 2 ? FAST_REFRESH_MS : REFRESH_MS;
}

/** The colour of a disk bar. @param {number} usedPct */
function diskBarColour(usedPct) {
  return usedPct > 88 ? "#dc2626" : "#f59e0b";
}

export {
  HISTORY_LENGTH, LISTED_PROCESSES, chartPoints, diskBarColour, nextRefreshDelay, normaliseSnapshot, pushHistory,
  uptimeParts, visibleProcesses,
};
