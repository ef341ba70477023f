// The library loader and the shell's view table against a stand-in document whose scripts load,
// fail or define nothing as each case says.
import { test } from "node:test";
import assert from "node:assert/strict";
import { LibraryLoader } from "./libraries.js";
import { ViewTable } from "../shell/view-table.js";

/** A document whose appended scripts settle on the next turn: `defines` maps a src to its global. */
function fakeDocument(defines) {
  const window = {};
  const added = [];
  const document = {
    defaultView: window,
    createElement: () => {
      const handlers = {};
      return {
        dataset: {},
        removed: false,
        addEventListener: (type, fn) => { handlers[type] = fn; },
        remove() { this.removed = true; },
        fire: (type) => handlers[type]?.(),
      };
    },
    head: {
      append: (script) => {
        added.push(script);
        setTimeout(() => {
          if (!(script.src in defines)) return script.fire("error");
          const [name, value] = defines[script.src] ?? [];
          if (name) window[name] = value;
          script.fire("load");
        }, 0);
      },
    },
  };
  return { document, window, added };
}

const ENTRIES = {
  zip: { src: "./vendor/zip.js", global: "Zip" },
  broken: { src: "./vendor/broken.js", global: "Broken" },
  silent: { src: "./vendor/silent.js", global: "Silent" },
};

test("a library is added once however many ask, and each caller gets its global", async () => {
  const ready = [];
  const { document, added } = fakeDocument({ "./vendor/zip.js": ["Zip", "zip-global"] });
  const loader = new LibraryLoader({ document, entries: { zip: { ...ENTRIES.zip, ready: () => ready.push("zip") } } });
  assert.equal(loader.loaded("zip"), undefined);
  const values = await Promise.all([loader.load("zip"), loader.load("zip"), loader.load("zip")]);
  assert.deepEqual(values, ["zip-global", "zip-global", "zip-global"]);
  assert.equal(await loader.load("zip"), "zip-global");
  assert.deepEqual(added.map((script) => [script.src, script.dataset.voneLibrary]), [["./vendor/zip.js", "zip"]]);
  assert.deepEqual(ready, ["zip"]);
  assert.equal(loader.loaded("zip"), "zip-global");
});

test("a global the page already holds is used without a script", async () => {
  const { document, window, added } = fakeDocument({});
  window.Zip = "already";
  assert.equal(await new LibraryLoader({ document, entries: ENTRIES }).load("zip"), "already");
  assert.equal(added.length, 0);
});

test("failures reject, remove their script and are tried again by the next call", async () => {
  const { document, added } = fakeDocument({ "./vendor/silent.js": [] });
  const loader = new LibraryLoader({ document, entries: ENTRIES });
  const cases = [
    ["broken", /broken\.js could not be loaded/],
    ["silent", /silent\.js defined no Silent/],
    ["nothing", /unknown library: nothing/],
  ];
  for (const [name, message] of cases) {
    await assert.rejects(loader.load(name), message, name);
    await assert.rejects(loader.load(name), message, `${name}, again`);
  }
  assert.deepEqual(added.map((script) => [script.src, script.removed]),
    [["./vendor/broken.js", true], ["./vendor/broken.js", true], ["./vendor/silent.js", true], ["./vendor/silent.js", true]]);
});

test("view table: a loaded view with its libraries is ready at once; the others load chunk and libraries together", async () => {
  const order = [];
  const present = new Set(["qr"]);
  const libraries = {
    loaded: (name) => (present.has(name) ? name : undefined),
    load: async (name) => {
      order.push(`library ${name}`);
      if (name === "bad") throw new Error("no such script");
      present.add(name);
      return name;
    },
  };
  let mailLoads = 0;
  const home = { render: () => {} };
  const table = new ViewTable({
    first: { home },
    loaders: {
      mail: async () => { mailLoads += 1; order.push("chunk mail"); return { build: () => {} }; },
      drop: async () => ({ build: () => {} }),
      docs: async () => ({ build: () => {} }),
      photos: async () => { throw new Error("chunk missing"); },
    },
    needs: { mail: ["purify"], drop: ["qr"], docs: ["bad"] },
    libraries,
  });
  assert.equal(table.ready("home"), home);
  assert.equal(table.ready("mail"), undefined);
  assert.equal(table.loaded("mail"), undefined);

  const [first, second] = await Promise.all([table.load("mail"), table.load("mail")]);
  assert.equal(first, second);
  assert.equal(mailLoads, 1);
  assert.deepEqual(order.slice(0, 2).sort(), ["chunk mail", "library purify"]);
  assert.equal(table.ready("mail"), first);

  // A chunk alone does not load the view's libraries.
  assert.ok(await table.chunk("drop"));
  assert.ok(table.ready("drop"), "its only library was already there");

  // A library that fails leaves the view to be built without it; a chunk that fails gives nothing.
  const errors = console.error;
  console.error = () => {};
  try {
    assert.ok(await table.load("docs"));
    assert.equal(table.ready("docs"), undefined);
    assert.equal(await table.load("photos"), undefined);
    assert.equal(await table.load("cloud"), undefined);
  } finally {
    console.error = errors;
  }
});
