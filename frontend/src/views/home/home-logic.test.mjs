// Local midnight east of Greenwich: 15:30 UTC on 9 March is already 10 March in Tokyo.
process.env.TZ = "Asia/Tokyo";

const { test } = await import("node:test");
const { default: assert } = await import("node:assert/strict");
const { agendaLine, bannerUpdate, frenchDayLabel, localDayKey, memoryPercent, openTaskCount, recentsToShow } =
  await import("./home-logic.js");

const JUST_AFTER_MIDNIGHT = new Date("2026-03-09T15:30:00Z");

test("today is the local day, shortly after local midnight ahead of UTC", () => {
  assert.equal(localDayKey(JUST_AFTER_MIDNIGHT), "2026-03-10");
  assert.equal(frenchDayLabel(JUST_AFTER_MIDNIGHT), "mar. 10 mars");
});

test("the agenda lists the day's events in list order, time then title", () => {
  const events = [
    { id: "ev_1", date: "2026-03-10", time: "09:00", title: "Dentiste" },
    { id: "ev_2", date: "2026-03-09", time: "18:00", title: "Hier soir" },
    { id: "ev_3", date: "2026-03-10", time: "", title: "Anniversaire de Léa" },
    null,
  ];
  const day = localDayKey(JUST_AFTER_MIDNIGHT);
  assert.equal(agendaLine(events, day, "Aucun rendez-vous"), "09:00 Dentiste • Anniversaire de Léa");
  assert.equal(agendaLine(events, "2026-03-11", "Aucun rendez-vous"), "Aucun rendez-vous");
  assert.equal(agendaLine(undefined, day, "Rien aujourd’hui"), "Rien aujourd’hui");
});

test("tasks in progress are those not marked done", () => {
  assert.equal(openTaskCount([{ done: true }, { done: false }, {}, { done: "true" }]), 3);
  assert.equal(openTaskCount(null), 0);
});

test("home lists the first six recent files; nine in the list show six", () => {
  const recents = Array.from({ length: 9 }, (_, i) => ({ path: `/d/f${i}.pdf`, name: `f${i}.pdf` }));
  assert.deepEqual(recentsToShow(recents).map((f) => f.name), ["f0.pdf", "f1.pdf", "f2.pdf", "f3.pdf", "f4.pdf", "f5.pdf"]);
  assert.deepEqual(recentsToShow([]), []);
  assert.deepEqual(recentsToShow("broken"), []);
});

test("memory per cent: the summary's figure, 0 when it could not be read", () => {
  const cases = [
    [{ memPct: 42 }, 42],
    [{ memPct: 0 }, 0],
    [{}, 0],
    [null, 0],
    [{ memPct: "x" }, 0],
    [{ memPct: 250 }, 100],
  ];
  for (const [summary, expected] of cases) assert.equal(memoryPercent(summary), expected, JSON.stringify(summary));
});

test("the banner shows an available update until it is postponed", () => {
  const info = { updateAvailable: true, latestVersion: "1.1.0" };
  assert.equal(bannerUpdate({ info, postponed: false }), info);
  assert.equal(bannerUpdate({ info, postponed: true }), null);
  assert.equal(bannerUpdate({ info: { updateAvailable: false }, postponed: false }), null);
  assert.equal(bannerUpdate({ info: null, postponed: false }), null);
});
