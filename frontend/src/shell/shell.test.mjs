// The shell's lazy building, with a stand-in page: a view whose chunk failed to load is built once a
// later switch loads it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Shell } from "./shell.js";
import { ViewTable } from "./view-table.js";

test("a view whose chunk failed to load is built by a later switch, and only once", async () => {
  const sections = new Map();
  globalThis.document = {
    querySelectorAll: () => [],
    getElementById: (id) => (id.startsWith("view-") ? sections.get(id) ?? sections.set(id, { id }).get(id) : null),
  };
  try {
    let tries = 0;
    let builds = 0;
    const views = new ViewTable({
      first: {},
      loaders: {
        notes: async () => {
          tries += 1;
          if (tries === 1) throw new Error("chunk missing");
          return { build: () => { builds += 1; } };
        },
      },
      needs: {},
      libraries: { load: async () => undefined, loaded: () => undefined },
    });
    const shell = new Shell({ views, features: [], state: {}, services: { helpersFor: () => ({}) } });
    const quiet = console.error;
    console.error = () => {};
    try {
      await shell.switchApp("notes");
    } finally {
      console.error = quiet;
    }
    assert.deepEqual([tries, builds, shell.builtViews], [1, 0, []]);
    await shell.switchApp("notes");
    await shell.switchApp("notes");
    assert.deepEqual([tries, builds, shell.builtViews], [2, 1, ["notes"]]);
  } finally {
    delete globalThis.document;
  }
});
