import { test } from "node:test";
import assert from "node:assert/strict";
import { chartPoints, diskBarColour, nextRefreshDelay, normaliseSnapshot, pushHistory, uptimeParts, visibleProcesses } from "./monitor-logic.js";

test("histories keep the last 36 values; the refresh is fast until two points exist", () => {
  let history = [];
  for (let i = 0; i < 40; i += 1) history = pushHistory(history, i);
  assert.deepEqual([history.length, history[0], history[35]], [36, 4, 39]);
  assert.deepEqual([nextRefreshDelay([]), nextRefreshDelay([5]), nextRefreshDelay([5, 6])], [650, 650, 3000]);
});

test("chart points: x spread over the width, y from the clamped percentage", () => {
  assert.deepEqual(chartPoints([50], 260, 58), [[0, 29], [260, 29]]);
  assert.deepEqual(chartPoints([0, 100, 150, -20], 260, 58), [[0, 54], [(1 / 3) * 260, 4], [(2 / 3) * 260, 4], [260, 54]]);
});

test("processes: search by name or pid, three sorts", () => {
  const processes = [
    { pid: 1234, name: "Firefox", cpu: 3.5, memoryBytes: 900 },
    { pid: 77, name: "bash", cpu: 12, memoryBytes: 10 },
    { pid: 4123, name: "éditeur", cpu: 0, memoryBytes: 500 },
  ];
  assert.deepEqual(visibleProcesses(processes, "", "mem").map((p) => p.pid), [1234, 4123, 77]);
  assert.deepEqual(visibleProcesses(processes, "", "cpu").map((p) => p.pid), [77, 1234, 4123]);
  assert.deepEqual(visibleProcesses(processes, "", "name").map((p) => p.name), ["bash", "éditeur", "Firefox"]);
  assert.deepEqual(visibleProcesses(processes, "123", "name").map((p) => p.pid), [4123, 1234]);
  assert.deepEqual(visibleProcesses(processes, "FIRE", "mem").map((p) => p.pid), [1234]);
});

test("snapshot numbers and lists are made safe; uptime and disk colours", () => {
  const s = normaliseSnapshot({ cpuUsagePct: null, memPct: Number.NaN, gpus: "x", processes: [{ pid: 1 }] });
  assert.deepEqual([s.cpuUsagePct, s.memPct, s.gpus, s.disks, s.processes.length], [0, 0, [], [], 1]);
  assert.deepEqual(uptimeParts(3 * 3600 + 7 * 60 + 59), { hours: 3, minutes: 7 });
  assert.deepEqual([diskBarColour(88), diskBarColour(88.5)], ["#f59e0b", "#dc2626"]);
});
