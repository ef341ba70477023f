// Writes the word processor's .docx export of an HTML fixture (read from standard input) to the
// file named by the first argument. jsdom stands in for the editor's DOM.
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { exportRealDocx } from "../../frontend/src/studios/office-docs/docx-export.js";

// The front end's own packages (jsdom, jszip) live in frontend/node_modules.
const require = createRequire(fileURLToPath(new URL("../../frontend/package.json", import.meta.url)));
const { JSDOM } = require("jsdom");
const JSZip = require("jszip");

const dom = new JSDOM(`<!DOCTYPE html><body><div id="editor">${readFileSync(0, "utf8")}</div></body>`);
const blob = await exportRealDocx(dom.window.document.getElementById("editor"), JSZip);
writeFileSync(process.argv[2], new Uint8Array(await blob.arrayBuffer()));
