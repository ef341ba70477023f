import { test } from "node:test";
import assert from "node:assert/strict";
import { contrastRatio, parseHexColour, readableTextOn } from "./contrast.js";

// Reference ratios of the accessibility guidelines' own examples.
const ratios = [
  ["black on white", "#000000", "#ffffff", 21],
  ["same colour", "#4f46e5", "#4f46e5", 1],
  ["#767676 on white, the lightest grey at 4.5:1", "#767676", "#ffffff", 4.54],
  ["short form", "#fff", "#777", 4.48],
];
for (const [name, a, b, expected] of ratios) {
  test(`contrastRatio: ${name}`, () => {
    const ratio = contrastRatio(parseHexColour(a), parseHexColour(b));
    assert.ok(Math.abs(ratio - expected) < 0.01, `${ratio} instead of ${expected}`);
    assert.equal(contrastRatio(parseHexColour(b), parseHexColour(a)), ratio);
  });
}

test("parseHexColour: what is not a hex colour gives null", () => {
  for (const text of ["", "red", "#12", "#12345g", "rgb(0, 0, 0)", null, undefined]) {
    assert.equal(parseHexColour(text), null, String(text));
  }
  assert.deepEqual(parseHexColour(" #2563EB "), [37, 99, 235]);
});

// The three event colours of the calendar, and the text each pill gets: every one at 4.5:1 or more.
const pills = [
  ["#2563eb", "#ffffff"],
  ["#059669", "#0f172a"],
  ["#dc2626", "#ffffff"],
  ["#fde68a", "#0f172a"],
  ["not a colour", "#ffffff"],
];
for (const [background, text] of pills) {
  test(`readableTextOn: ${background}`, () => {
    assert.equal(readableTextOn(background), text);
    const rgb = parseHexColour(background);
    if (rgb) assert.ok(contrastRatio(rgb, parseHexColour(text)) >= 4.5);
  });
}
