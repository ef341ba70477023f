import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";
import JSZip from "jszip";
import { defaultDeck, makeDeckTemplate, makeSlide, parseStoredDeck } from "./layouts.js";
import { exportRealPptx, pptxParts } from "./pptx.js";
import {
  canvasFontPx, emuBox, exportBaseName, hex6, layoutText, movedBox, resizedBox, runSize, steppedSize,
} from "./rules.js";
import { THEMES, remapTheme } from "./themes.js";

const box = (item) => [item.type, item.x, item.y, item.w, item.h];

test("layouts place their items and take the colours of the deck's theme", () => {
  const cases = [
    ["title", [["shape", 0.06, 0.24, 0.08, 0.012], ["text", 0.06, 0.29, 0.88, 0.22], ["text", 0.06, 0.54, 0.78, 0.16]]],
    ["two-col", [["text", 0.06, 0.07, 0.88, 0.12], ["shape", 0.06, 0.23, 0.42, 0.66], ["text", 0.09, 0.28, 0.36, 0.56], ["shape", 0.52, 0.23, 0.42, 0.66], ["text", 0.55, 0.28, 0.36, 0.56]]],
    ["kpi", [["text", 0.08, 0.18, 0.84, 0.24], ["text", 0.12, 0.49, 0.76, 0.14], ["text", 0.16, 0.66, 0.68, 0.14]]],
    ["content", [["text", 0.06, 0.08, 0.88, 0.13], ["shape", 0.06, 0.22, 0.12, 0.008], ["text", 0.06, 0.28, 0.88, 0.58]]],
    ["anything else", [["text", 0.06, 0.08, 0.88, 0.13], ["shape", 0.06, 0.22, 0.12, 0.008], ["text", 0.06, 0.28, 0.88, 0.58]]],
  ];
  for (const [layout, boxes] of cases) assert.deepEqual(makeSlide(layout, "dark").items.map(box), boxes, layout);

  for (const [key, t] of Object.entries(THEMES)) {
    const [bar, title, subtitle] = makeSlide("title", key).items;
    assert.deepEqual([bar.bg, bar.radius], [t.accent, 8], key);
    assert.deepEqual([title.text, title.size, title.bold, title.color, title.align], ["Titre de votre Présentation", 46, true, t.text, "left"], key);
    assert.deepEqual([subtitle.size, subtitle.bold, subtitle.color], [22, false, t.muted], key);
    const columns = makeSlide("two-col", key).items;
    assert.deepEqual([columns[1].bg, columns[1].radius, columns[3].bg], [t.bg2, 14, t.bg2], key);
    assert.equal(columns[2].text, "Colonne A\n\n• Point clé 1\n• Point clé 2\n• Avantage principal");
    const [figure, , hint] = makeSlide("kpi", key).items;
    assert.deepEqual([figure.text, figure.size, figure.color, figure.align, hint.color], ["100 %", 92, t.accent, "center", t.muted], key);
  }
  // An unknown theme key draws, and makes slides, as the dark theme.
  assert.deepEqual(makeSlide("title", "sepia").items.map((i) => i.color ?? i.bg), makeSlide("title", "dark").items.map((i) => i.color ?? i.bg));

  const ids = makeSlide("content", "dark");
  assert.match(ids.id, /^sl_[0-9a-z]{7}$/);
  assert.ok(ids.items.every((item) => /^sl_[0-9a-z]{7}$/.test(item.id)));
  assert.equal(new Set([ids.id, ...ids.items.map((i) => i.id)]).size, 4);
});

test("deck templates and the default deck", () => {
  const cases = [
    ["entreprise", "presentation-entreprise", "blue", 4, "Bilan & Stratégie Entreprise 2026", "Présentation officielle • Équipe & Objectifs"],
    ["unknown", "presentation-entreprise", "blue", 4, "Bilan & Stratégie Entreprise 2026", "Présentation officielle • Équipe & Objectifs"],
    ["expose", "expose-scolaire-universitaire", "minimal", 4, "Titre de votre Exposé / Soutenance", "Nom Prénom • Classe / Filière • Date 2026"],
    ["pitch", "pitch-projet-startup", "cyber", 3, "Votre Projet en Une Phrase Forte", "Le problème résolu & votre proposition de valeur unique"],
    ["portfolio", "portfolio-creatif", "pink", 3, "Portfolio Créatif & Réalisations", "Direction artistique • Projets sélectionnés • Contact"],
  ];
  for (const [key, title, theme, count, cover, subtitle] of cases) {
    const deck = makeDeckTemplate(key);
    const t = THEMES[theme];
    assert.deepEqual([deck.title, deck.theme, deck.slides.length], [title, theme, count], key);
    const [bar, heading, sub] = deck.slides[0].items;
    assert.deepEqual(box(bar), ["shape", 0.06, 0.24, 0.09, 0.014]);
    assert.deepEqual([heading.text, heading.size, heading.bold, heading.color, ...box(heading)], [cover, 44, true, t.text, "text", 0.06, 0.30, 0.88, 0.22], key);
    assert.deepEqual([sub.text, sub.size, sub.color, ...box(sub)], [subtitle, 22, t.muted, "text", 0.06, 0.54, 0.80, 0.16], key);
  }
  const pitch = makeDeckTemplate("pitch").slides[1].items;
  assert.deepEqual(pitch.map((item) => item.color ?? item.bg), ["#fafafa", "#18181b", "#18181b", "#fafafa", "#a855f7"]);
  const closing = makeDeckTemplate("expose").slides[3].items;
  assert.deepEqual(closing.map((item) => [item.text, item.color, item.align]), [
    ["Merci pour votre attention !", "#4f46e5", "center"], ["Questions & échanges avec le jury", "#64748b", "center"]]);

  const deck = defaultDeck();
  assert.deepEqual([deck.title, deck.theme, deck.slides.length], ["presentation-2026", "dark", 4]);
  assert.equal(deck.slides[1].items[0].text, "Titre de la diapositive");
});

test("a stored deck that is not JSON or has no slides is not used", () => {
  for (const stored of [null, "", "{", "[]", "{\"title\":\"x\"}", "{\"slides\":[]}", "{\"slides\":{}}", "{\"slides\":[null]}"]) {
    assert.equal(parseStoredDeck(stored), null, String(stored));
  }
  const kept = parseStoredDeck(JSON.stringify({ title: "Bilan", theme: "cream", slides: [{ id: "sl_a", notes: "n", items: [{ type: "text" }] }] }));
  assert.deepEqual(kept, { title: "Bilan", theme: "cream", slides: [{ id: "sl_a", notes: "n", items: [{ type: "text" }] }] });
});

test("a theme change carries the colours of the old theme, not the user's", () => {
  const deck = {
    theme: "dark",
    slides: [{
      items: [
        { type: "text", color: "#f8fafc" }, { type: "text", color: "#94A3B8" }, { type: "text", color: "#38bdf8" },
        { type: "text", color: "#ff0000" }, { type: "text" },
        { type: "shape", bg: "#38bdf8" }, { type: "shape", bg: "#1e293b" }, { type: "shape", bg: "#f8fafc" },
        { type: "image", src: "data:," },
      ],
    }],
  };
  remapTheme(deck, "blue");
  assert.equal(deck.theme, "blue");
  assert.deepEqual(deck.slides[0].items.map((item) => item.color ?? item.bg ?? null),
    ["#0f172a", "#475569", "#2563eb", "#ff0000", null, "#2563eb", "#eff6ff", "#f8fafc", null]);
  // A deck whose key is unknown counts as dark.
  const odd = { theme: "sepia", slides: [{ items: [{ type: "text", color: "#f8fafc" }] }] };
  remapTheme(odd, "pink");
  assert.equal(odd.slides[0].items[0].color, "#4a1230");
});

test("colours, positions and sizes as the package writes them", () => {
  const colours = [["#0f172a", "0F172A"], ["#abc", "ABC000"], ["ff00ff", "FF00FF"], ["#12345678", "123456"], [undefined, "0F172A"], ["", "0F172A"]];
  for (const [input, hex] of colours) assert.equal(hex6(input), hex, String(input));
  assert.deepEqual(emuBox({ x: 0.06, y: 0.29, w: 0.88, h: 0.22 }), { x: 548640, y: 1491615, cx: 8046720, cy: 1131570 });
  assert.deepEqual(emuBox({ x: 1 / 3, y: 1 / 3, w: 0, h: 1 }), { x: 3048000, y: 1714500, cx: 0, cy: 5143500 });
  assert.deepEqual([runSize(24), runSize(undefined), runSize(46), runSize(19.5)], [1800, 1800, 3450, 1463]);
  // A size-24 text on a 1600-pixel export canvas is drawn at 40 px; tiny canvases keep 10 px.
  assert.deepEqual([canvasFontPx(24, 1600), canvasFontPx(24, 240), canvasFontPx(46, 1920)], [40, 10, 92]);
});

test("the base name of exported files", () => {
  const cases = [
    ["Bilan: T1/T2 - 2026", "Bilan_ T1_T2 - 2026"],
    ["Exposé élève", "Exposé élève"],
    ["a<>?*b", "a_b"],
    ["Œuvre №1", "_uvre _1"],
    ["   ", "presentation"],
    ["", "presentation"],
    [undefined, "presentation"],
    ["  Deck  ", "Deck"],
  ];
  for (const [title, base] of cases) assert.equal(exportBaseName(title), base, String(title));
});

test("moves and resizes stay on the slide", () => {
  const start = { x: 0.5, y: 0.5, w: 0.3, h: 0.2 };
  const moves = [[0.1, 0.1, { x: 0.6, y: 0.6 }], [0.5, 0.5, { x: 0.7, y: 0.8 }], [-0.9, -0.9, { x: 0, y: 0 }]];
  for (const [dx, dy, want] of moves) {
    const got = movedBox(start, dx, dy);
    assert.ok(Math.abs(got.x - want.x) < 1e-9 && Math.abs(got.y - want.y) < 1e-9, `${dx},${dy}: ${JSON.stringify(got)}`);
  }
  const sizes = [[0.1, 0.1, { w: 0.4, h: 0.3 }], [0.9, 0.9, { w: 0.5, h: 0.5 }], [-0.9, -0.9, { w: 0.06, h: 0.04 }]];
  for (const [dx, dy, want] of sizes) {
    const got = resizedBox(start, dx, dy);
    assert.ok(Math.abs(got.w - want.w) < 1e-9 && Math.abs(got.h - want.h) < 1e-9, `${dx},${dy}: ${JSON.stringify(got)}`);
  }
  assert.deepEqual([steppedSize(24, 4), steppedSize(94, 4), steppedSize(14, -4), steppedSize(undefined, -4)], [28, 96, 12, 20]);
});

test("text wraps by words with the injected measure", () => {
  const measure = (s) => s.length * 10; // 10 px per character
  const lines = layoutText("un deux trois quatre\n\nfin", 100, 20, measure);
  assert.deepEqual(lines.map((l) => l.text), ["un deux", "trois", "quatre", "", "fin"]);
  const tops = lines.map((l) => Math.round(l.top * 100) / 100);
  assert.deepEqual(tops, [0, 26, 52, 79, 106]);
  // A word wider than the box stays alone on its line, never leaving an empty line before it.
  assert.deepEqual(layoutText("anticonstitutionnellement court", 50, 10, measure).map((l) => l.text), ["anticonstitutionnellement", "court"]);
});

/** The package's parts read back with JSZip. */
async function readBack(deck) {
  const blob = await exportRealPptx(deck, JSZip);
  assert.equal(blob.type, "application/vnd.openxmlformats-officedocument.presentationml.presentation");
  const zip = await JSZip.loadAsync(await blob.arrayBuffer());
  const parts = {};
  for (const name of Object.keys(zip.files).filter((n) => !zip.files[n].dir)) parts[name] = await zip.file(name).async("string");
  return parts;
}

test("the PowerPoint package: parts, ids, sizes, master, layout and theme", async () => {
  const deck = defaultDeck();
  deck.slides[0].items[1].text = "Q&A <2026> \"final\"\fsuite";
  deck.slides.push({ id: "sl_img", notes: "notes", items: [{ id: "i", type: "image", x: 0, y: 0, w: 1, h: 1, src: "data:image/png;base64,AAAA" }] });
  const parts = await readBack(deck);
  assert.deepEqual(Object.keys(parts).sort(), [
    "[Content_Types].xml", "_rels/.rels", "ppt/_rels/presentation.xml.rels", "ppt/presentation.xml",
    "ppt/slideLayouts/_rels/slideLayout1.xml.rels", "ppt/slideLayouts/slideLayout1.xml",
    "ppt/slideMasters/_rels/slideMaster1.xml.rels", "ppt/slideMasters/slideMaster1.xml",
    ...[1, 2, 3, 4, 5].flatMap((n) => [`ppt/slides/_rels/slide${n}.xml.rels`, `ppt/slides/slide${n}.xml`]),
    "ppt/theme/theme1.xml",
  ].sort());
  for (const [name, text] of Object.entries(parts)) {
    const lint = spawnSync("xmllint", ["--noout", "-"], { input: text, encoding: "utf8" });
    assert.equal(lint.status, 0, `${name}: ${lint.stderr}`);
  }

  const presentation = parts["ppt/presentation.xml"];
  assert.deepEqual([...presentation.matchAll(/<p:sldId id="(\d+)" r:id="(rId\d+)"/g)].map((m) => [m[1], m[2]]),
    [["256", "rId1"], ["257", "rId2"], ["258", "rId3"], ["259", "rId4"], ["260", "rId5"]]);
  assert.match(presentation, /<p:sldSz cx="9144000" cy="5143500"\/><p:notesSz cx="6858000" cy="9144000"\/>/);
  assert.match(presentation, /<p:sldMasterId id="2147483648" r:id="rId6"\/>/);
  const presRels = parts["ppt/_rels/presentation.xml.rels"];
  assert.match(presRels, /Id="rId3" Type="[^"]+\/slide" Target="slides\/slide3.xml"/);
  assert.match(presRels, /Id="rId6" Type="[^"]+\/slideMaster" Target="slideMasters\/slideMaster1.xml"/);
  assert.match(presRels, /Id="rId7" Type="[^"]+\/theme" Target="theme\/theme1.xml"/);
  assert.match(parts["_rels/.rels"], /Id="rId1" Type="[^"]+\/officeDocument" Target="ppt\/presentation.xml"/);
  assert.match(parts["ppt/slides/_rels/slide2.xml.rels"], /Type="[^"]+\/slideLayout" Target="..\/slideLayouts\/slideLayout1.xml"/);
  assert.match(parts["ppt/slideMasters/_rels/slideMaster1.xml.rels"], /slideLayout" Target="..\/slideLayouts\/slideLayout1.xml".*theme" Target="..\/theme\/theme1.xml"/);
  assert.match(parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"], /slideMaster" Target="..\/slideMasters\/slideMaster1.xml"/);
  const types = parts["[Content_Types].xml"];
  for (const part of ["/ppt/presentation.xml", "/ppt/slides/slide5.xml", "/ppt/slideMasters/slideMaster1.xml", "/ppt/slideLayouts/slideLayout1.xml", "/ppt/theme/theme1.xml"]) {
    assert.ok(types.includes(`PartName="${part}"`), part);
  }
  assert.match(types, /<Default Extension="rels" [^>]+\/><Default Extension="xml" /);

  const cover = parts["ppt/slides/slide1.xml"];
  assert.match(cover, /<p:bg><p:bgPr><a:solidFill><a:srgbClr val="0F172A"\/><\/a:solidFill>/);
  assert.deepEqual([...cover.matchAll(/<p:cNvPr id="(\d+)" name="([^"]*)"\/>/g)].map((m) => [m[1], m[2]]),
    [["1", ""], ["2", "Shape"], ["3", "TextBox"], ["4", "TextBox"]]);
  assert.match(cover, /name="Shape"\/><p:cNvSpPr\/><p:nvPr\/><\/p:nvSpPr><p:spPr><a:xfrm><a:off x="548640" y="1234440"\/><a:ext cx="731520" cy="61722"\/><\/a:xfrm><a:prstGeom prst="roundRect"><a:avLst\/><\/a:prstGeom><a:solidFill><a:srgbClr val="38BDF8"\/>/);
  assert.match(cover, /<p:cNvSpPr txBox="1"\/>.*<a:prstGeom prst="rect"><a:avLst\/><\/a:prstGeom><a:noFill\/><\/p:spPr><p:txBody><a:bodyPr wrap="square"\/><a:lstStyle\/>/);
  assert.match(cover, /<a:p><a:pPr algn="l"\/><a:r><a:rPr lang="fr-FR" sz="3450" b="1" i="0"><a:solidFill><a:srgbClr val="F8FAFC"\/><\/a:solidFill><\/a:rPr><a:t>Q&amp;A &lt;2026&gt; &quot;final&quot;suite<\/a:t>/);
  const kpi = parts["ppt/slides/slide4.xml"];
  assert.match(kpi, /<a:pPr algn="ctr"\/><a:r><a:rPr lang="fr-FR" sz="6900" b="1" i="0">/);
  // One paragraph per line, empty lines included.
  assert.equal((parts["ppt/slides/slide3.xml"].match(/<a:p>/g) ?? []).length, 11);
  // An image-only slide keeps nothing besides the group properties.
  assert.doesNotMatch(parts["ppt/slides/slide5.xml"], /<p:sp>/);
});

test("texts without a colour take the theme's text colour in the package", () => {
  const [[, xml]] = pptxParts({ theme: "cream", slides: [{ items: [{ type: "text", x: 0, y: 0, w: 1, h: 1, text: "a" }, { type: "shape", x: 0, y: 0, w: 1, h: 1 }] }] })
    .filter(([name]) => name === "ppt/slides/slide1.xml");
  assert.match(xml, /<a:rPr lang="fr-FR" sz="1800" b="0" i="0"><a:solidFill><a:srgbClr val="1C1917"\/>/);
  assert.match(xml, /roundRect"><a:avLst\/><\/a:prstGeom><a:solidFill><a:srgbClr val="D97706"\/>/);
  assert.match(xml, /<p:bg><p:bgPr><a:solidFill><a:srgbClr val="FFFBEB"\/>/);
});
