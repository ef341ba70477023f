// Writes the presentation editor's .pptx export of a deck to a file: the first argument names the
// file, the second the deck ("default" for the deck of a first start, "image-only" for one slide
// holding only a picture).
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { defaultDeck } from "../../frontend/src/studios/office-slides/layouts.js";
import { exportRealPptx } from "../../frontend/src/studios/office-slides/pptx.js";

const require = createRequire(fileURLToPath(new URL("../../frontend/package.json", import.meta.url)));
const JSZip = require("jszip");

const PIXEL = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
const decks = {
  default: () => defaultDeck(),
  "image-only": () => ({
    title: "images", theme: "pink",
    slides: [{ id: "sl_1", notes: "", items: [{ id: "sl_2", type: "image", x: 0.1, y: 0.1, w: 0.5, h: 0.5, src: PIXEL }] }],
  }),
};
const blob = await exportRealPptx(decks[process.argv[3]](), JSZip);
writeFileSync(process.argv[2], new Uint8Array(await blob.arrayBuffer()));
