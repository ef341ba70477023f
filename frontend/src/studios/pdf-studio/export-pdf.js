// The rebuilt PDF: every page copied as vector or flattened into a picture, the items and the
// page decorations over it, real form fields and links, the invisible OCR text, crop boxes,
// attachments and metadata (or none of it after the purge).

import { drawPagePattern } from "./studio.js";
import { copyPagesBySource } from "./page-copy.js";
import { hasBlackout, isBlankPage, paintItemsOver } from "./page-render.js";
import { pruneStrayObjects } from "./pdf-prune.js";
import {
  applyPixelFilter, batesLabel, cropBoxRect, decorationsActive, expandTemplate, linkRect, ocrLayerLines, sanitizeFieldName,
  uniqueFieldName, widgetPlacement, widgetRect,
} from "./tools-core.js";

export const PAPER_SIZES = Object.freeze({
  a4: [595.28, 841.89], "a4-land": [841.89, 595.28], letter: [612, 792], a3: [841.89, 1190.55], a5: [419.53, 595.28],
});
const DPI = { mail100: 100, web150: 150 };
const JPEG_QUALITY = { mail100: 0.72, web150: 0.82 };
export const PRODUCER_SUFFIX = " Studio PDF Pro Hors-Ligne";
const ATTACHMENT_DESCRIPTION = "Pièce jointe intégrée via Velmarix Studio PDF";

/** Watermark, header, footer, Bates number, page number and crop marks on a canvas w × h. */
export function applyPageDecorations(ctx, size, pageIndex, pageCount, settings) {
  const { w, h } = size;
  const pad = Math.round(0.04 * w);
  const n = pageIndex + 1;
  ctx.save();
  if (settings.watermark) {
    ctx.save();
    ctx.globalAlpha = 0.16;
    ctx.fillStyle = "#1e293b";
    ctx.font = `700 ${Math.round(0.065 * w)}px "Space Grotesk"`;
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.translate(w / 2, h / 2);
    ctx.rotate(-Math.PI / 5);
    ctx.fillText(settings.watermark, 0, 0);
    ctx.restore();
  }
  ctx.fillStyle = "#334155";
  ctx.font = `600 ${Math.round(0.016 * w)}px Inter`;
  ctx.textAlign = "center";
  if (settings.header) {
    ctx.textBaseline = "top";
    ctx.fillText(expandTemplate(settings.header, n, pageCount, settings.date), w / 2, 0.55 * pad);
  }
  if (settings.footer) {
    ctx.textBaseline = "bottom";
    ctx.fillText(expandTemplate(settings.footer, n, pageCount, settings.date), w / 2, h - 0.45 * pad);
  }
  if (settings.batesPrefix) {
    ctx.fillStyle = "#0f172a";
    ctx.font = `700 ${Math.round(0.017 * w)}px "JetBrains Mono"`;
    ctx.textAlign = "left";
    ctx.textBaseline = "bottom";
    ctx.fillText(batesLabel(settings.batesPrefix, settings.batesStart, pageIndex), pad, h - 0.45 * pad);
  }
  if (settings.numbering && settings.numbering !== "none") {
    ctx.fillStyle = "#334155";
    ctx.font = `600 ${Math.round(0.017 * w)}px Inter`;
    ctx.textBaseline = "alphabetic";
    const label = `Page ${n} / ${pageCount}`;
    const at = { br: [w - pad, h - 0.65 * pad, "right"], bc: [w / 2, h - 0.65 * pad, "center"], tr: [w - pad, 0.9 * pad, "right"] }[settings.numbering];
    if (at) {
      ctx.textAlign = at[2];
      ctx.fillText(label, at[0], at[1]);
    }
  }
  if (settings.cropMarks) {
    const m = Math.round(0.028 * w);
    const L = Math.round(0.022 * w);
    ctx.strokeStyle = "#000000";
    ctx.lineWidth = Math.max(1.5, 0.0014 * w);
    ctx.beginPath();
    for (const [px, py, sx, sy] of [[m, m, -1, -1], [w - m, m, 1, -1], [m, h - m, -1, 1], [w - m, h - m, 1, 1]]) {
      ctx.moveTo(px + sx * 3, py); ctx.lineTo(px + sx * L, py);
      ctx.moveTo(px, py + sy * 3); ctx.lineTo(px, py + sy * L);
    }
    ctx.stroke();
  }
  ctx.restore();
}

/** Where a page of displayed size `shown` lands when fitted and centred on a sheet of W × H. */
export function fitBox(shown, W, H) {
  const s = Math.min(W / shown.w, H / shown.h);
  return { x: (W - shown.w * s) / 2, y: (H - shown.h * s) / 2, width: shown.w * s, height: shown.h * s, scale: s };
}

const canvasBytes = (canvas, type, quality) => new Promise((resolve, reject) => {
  canvas.toBlob((blob) => (blob ? blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject) : reject(new Error("encode"))), type, quality);
});

/** Items in export mode, placed over `box` (pixels) of the canvas when the page sits on a larger sheet. */
function drawItemsInBox(ctx, page, box, pagePt, getImage) {
  paintItemsOver(ctx, page.items, box, pagePt, getImage);
}

/**
 * Writes the form values typed in the studio into the first source's form and redraws their
 * appearances, so the copied pages show them. A value the standard font cannot draw is left as it was.
 */
function writeFormValues(PDFLib, doc, formValues, font) {
  let form;
  try { form = doc.getForm(); } catch { return; }
  for (const [name, value] of Object.entries(formValues)) {
    try {
      const field = form.getField(name);
      if (field instanceof PDFLib.PDFCheckBox) {
        if (value) field.check(); else field.uncheck();
      } else if (field instanceof PDFLib.PDFTextField) {
        const before = field.getText();
        try {
          field.setText(String(value));
          field.updateAppearances(font);
        } catch {
          field.setText(before);
        }
      }
    } catch {
      // A field that cannot be written keeps its value.
    }
  }
}

/** The fields whose widgets lie on a copied page, as the references of their top-level fields. */
function topFieldsOf(PDFLib, page) {
  const { PDFName, PDFArray, PDFDict, PDFRef } = PDFLib;
  const annots = page.node.lookup(PDFName.of("Annots"));
  const out = [];
  if (!(annots instanceof PDFArray)) return out;
  for (let i = 0; i < annots.size(); i += 1) {
    let ref = annots.get(i);
    let dict = page.doc.context.lookup(ref);
    if (!(dict instanceof PDFDict) || dict.get(PDFName.of("Subtype"))?.toString() !== "/Widget") continue;
    for (let guard = 0; guard < 32; guard += 1) {
      const parent = dict.get(PDFName.of("Parent"));
      if (!(parent instanceof PDFRef)) break;
      ref = parent;
      dict = page.doc.context.lookup(parent);
    }
    if (ref instanceof PDFRef) out.push(ref);
  }
  return out;
}

/**
 * @param {{PDFLib: any, state: any, settings: any, renderer: any, getImage: Function, producerHost: string}} job
 * @returns {Promise<Uint8Array>}
 */
export async function buildExportPdf(job) {
  const { PDFLib, state, settings, renderer, getImage } = job;
  const { PDFDocument, StandardFonts, degrees, PDFName, PDFString } = PDFLib;

  // 1. Sources, and the edited form values written into the first one.
  const loaded = [];
  for (const source of state.sources) {
    try {
      const doc = await PDFDocument.load(source.bytes, { ignoreEncryption: true, updateMetadata: false });
      loaded.push({ doc, encrypted: Boolean(doc.isEncrypted) });
    } catch {
      loaded.push({ doc: null, encrypted: true });
    }
  }
  if (loaded[0]?.doc && !loaded[0].encrypted && Object.keys(state.formValues).length) {
    try {
      writeFormValues(PDFLib, loaded[0].doc, state.formValues, await loaded[0].doc.embedFont(StandardFonts.Helvetica));
    } catch {
      // Form values that cannot be written are skipped.
    }
  }

  // 2. The output; after the purge it carries no metadata at all, not even the library's own.
  const out = await PDFDocument.create(settings.sanitized ? { updateMetadata: false } : {});
  const decorate = decorationsActive(settings);
  const paper = PAPER_SIZES[settings.pageFormat] ?? null;
  const usedNames = new Set();
  const copiedFields = [];
  let helvetica = null;
  const form = out.getForm();
  const count = state.pages.length;

  // Pages of a protected source are drawn from pdf.js, which holds the password: their content
  // streams stay encrypted for pdf-lib and would come out blank.
  const flattened = (page) => (settings.flattenRedacted && hasBlackout(page)) || settings.optimize !== "vector"
    || Boolean(!isBlankPage(page) && loaded[page.sourceIdx]?.encrypted);
  // Pages kept as they are, copied together per source.
  const kept = paper ? [] : state.pages.flatMap((page, index) => (isBlankPage(page) || flattened(page) || !loaded[page.sourceIdx]?.doc
    ? [] : [{ key: index, doc: loaded[page.sourceIdx].doc, sourceIdx: page.sourceIdx, origIndex: page.origIndex }]));
  const copied = await copyPagesBySource(out, kept);

  for (let index = 0; index < count; index += 1) {
    const page = state.pages[index];
    const blank = isBlankPage(page);
    const source = blank ? null : loaded[page.sourceIdx];
    const shown = await renderer.displayedSize(page);
    const redacted = hasBlackout(page);
    const flatten = flattened(page);
    let outPage;
    /** @type {any} */ let place;

    if (flatten) {
      // 3. The page as one picture.
      const dpi = DPI[settings.optimize] ?? 200;
      const k = dpi / 72;
      const [W, H] = paper ?? (blank ? [595.28, 841.89] : [shown.w, shown.h]);
      const canvas = document.createElement("canvas");
      canvas.width = Math.round(W * k);
      canvas.height = Math.round(H * k);
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      const box = blank ? { x: 0, y: 0, width: W, height: H } : fitBox(shown, W, H);
      if (!blank) {
        const { canvas: picture } = await renderer.renderSource(page, box.scale * k);
        ctx.drawImage(picture, box.x * k, (H - box.y - box.height) * k, box.width * k, box.height * k);
      }
      if (settings.optimize === "gray" || settings.optimize === "scan-enhance") {
        const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height);
        applyPixelFilter(pixels.data, settings.optimize);
        ctx.putImageData(pixels, 0, 0);
      }
      drawItemsInBox(ctx, page, { x: box.x * k, y: (H - box.y - box.height) * k, width: box.width * k, height: box.height * k }, blank ? { w: W, h: H } : shown, getImage);
      if (decorate) applyPageDecorations(ctx, { w: canvas.width, h: canvas.height }, index, count, settings);
      const jpg = await out.embedJpg(await canvasBytes(canvas, "image/jpeg", JPEG_QUALITY[settings.optimize] ?? 0.88));
      outPage = out.addPage([W, H]);
      outPage.drawImage(jpg, { x: 0, y: 0, width: W, height: H });
      place = paper && !blank ? { W, H, box } : { W, H, rotation: 0 };
    } else {
      // 4. The page kept as vector, with an overlay picture when it has something to draw.
      let rotation = 0;
      let box = null;
      if (blank) {
        const [W, H] = paper ?? [595.28, 841.89];
        outPage = out.addPage([W, H]);
        rotation = page.extraRot % 360;
        if (rotation) outPage.setRotation(degrees(rotation));
      } else if (paper) {
        const [W, H] = paper;
        const srcPage = source.doc.getPage(page.origIndex);
        box = fitBox(shown, W, H);
        outPage = out.addPage([W, H]);
        // A page without a content stream (a new blank page, an empty page of a source) shows
        // nothing and cannot be embedded: the sheet stays white under its items.
        if (srcPage.node.Contents()) {
          const embedded = await out.embedPage(srcPage);
          const turn = ((srcPage.getRotation().angle + page.extraRot) % 360 + 360) % 360;
          // The embedded page is drawn turned as it is shown, scaled and centred on the sheet.
          const s = box.scale;
          const size = srcPage.getSize();
          const at = {
            0: [box.x, box.y], 90: [box.x, box.y + size.width * s], 180: [box.x + size.width * s, box.y + size.height * s], 270: [box.x + size.height * s, box.y],
          }[turn] ?? [box.x, box.y];
          outPage.drawPage(embedded, { x: at[0], y: at[1], width: size.width * s, height: size.height * s, rotate: degrees(-turn) });
        }
      } else {
        outPage = copied.get(index);
        out.addPage(outPage);
        rotation = outPage.getRotation().angle % 360;
        if (page.extraRot) {
          rotation = (rotation + page.extraRot) % 360;
          outPage.setRotation(degrees(rotation));
        }
        if (settings.sanitized) {
          outPage.node.delete(PDFName.of("Metadata"));
          outPage.node.delete(PDFName.of("PieceInfo"));
        }
        if (page.sourceIdx === 0) copiedFields.push(...topFieldsOf(PDFLib, outPage));
      }
      const { width: W, height: H } = outPage.getSize();
      place = box ? { W, H, box } : { W, H, rotation };
      const drawable = page.items.some((it) => !["link", "form-text", "form-check"].includes(it.type));
      const patterned = blank && page.pageStyle && page.pageStyle !== "blank";
      if (drawable || decorate || patterned) {
        const turned = rotation % 180 !== 0;
        const dw = turned ? H : W;
        const dh = turned ? W : H;
        const layer = document.createElement("canvas");
        layer.width = Math.round(dw * 2);
        layer.height = Math.round(dh * 2);
        const ctx = layer.getContext("2d");
        if (patterned) drawPagePattern(ctx, page.pageStyle, layer.width, layer.height);
        const itemBox = box
          ? { x: box.x * 2, y: (H - box.y - box.height) * 2, width: box.width * 2, height: box.height * 2 }
          : { x: 0, y: 0, width: layer.width, height: layer.height };
        drawItemsInBox(ctx, page, itemBox, shown, getImage);
        if (decorate) applyPageDecorations(ctx, { w: layer.width, h: layer.height }, index, count, settings);
        let picture = layer;
        if (rotation) {
          // The overlay is drawn as the page is shown, then turned back onto the unrotated page.
          picture = document.createElement("canvas");
          picture.width = Math.round(W * 2);
          picture.height = Math.round(H * 2);
          const pctx = picture.getContext("2d");
          pctx.translate(picture.width / 2, picture.height / 2);
          pctx.rotate((-rotation * Math.PI) / 180);
          pctx.drawImage(layer, -layer.width / 2, -layer.height / 2);
        }
        const png = await out.embedPng(await canvasBytes(picture, "image/png"));
        const media = outPage.getMediaBox();
        outPage.drawImage(png, { x: media.x, y: media.y, width: W, height: H });
      }
    }

    // 5. Form fields and links.
    for (const item of page.items) {
      if (item.type === "form-text" || item.type === "form-check") {
        const isText = item.type === "form-text";
        const name = uniqueFieldName(sanitizeFieldName(item.fieldName || `${isText ? "champ" : "case"}_${index + 1}`), usedNames);
        // On a turned page the widget turns too, so that its value reads upright; its least size
        // then holds along the page as shown.
        const turned = (place.rotation ?? 0) % 180 !== 0;
        const [minW, minH] = isText ? [24, 14] : [12, 12];
        const rect = widgetRect(item, place, turned ? minH : minW, turned ? minW : minH);
        const { rotate, ...at } = widgetPlacement(rect, place.rotation ?? 0);
        const field = isText ? form.createTextField(name) : form.createCheckBox(name);
        field.addToPage(outPage, { ...at, rotate: degrees(rotate) });
      } else if (item.type === "link" && item.url) {
        const annot = out.context.register(out.context.obj({
          Type: "Annot", Subtype: "Link", Rect: linkRect(item, place), Border: [0, 0, 0],
          A: { Type: "Action", S: "URI", URI: PDFString.of(item.url) },
        }));
        outPage.node.addAnnot(annot);
      }
    }

    // 6. The invisible OCR text; never on a page holding a blackout.
    if (!redacted && String(page.ocrText ?? "").trim()) {
      try {
        helvetica ??= await out.embedFont(StandardFonts.Helvetica);
        const { height: H } = outPage.getSize();
        ocrLayerLines(page.ocrText).forEach((line, i) => {
          outPage.drawText(line, { x: 24, y: Math.max(16, H - 28 - 12 * i), size: 8, font: helvetica, opacity: 0.001 });
        });
      } catch {
        // OCR text that cannot be drawn is skipped.
      }
    }

    // 7. The crop box.
    const crop = cropBoxRect(outPage.getMediaBox(), settings.cropMargins);
    if (crop) outPage.setCropBox(crop.x, crop.y, crop.width, crop.height);
  }

  // The fields of the first source's copied pages join the output's form beside the new ones.
  const seen = new Set();
  for (const ref of copiedFields) {
    const key = ref.toString();
    if (seen.has(key)) continue;
    seen.add(key);
    form.acroForm.addField(ref);
  }

  // 8. Attachments.
  for (const file of state.attachments) {
    try {
      await out.attach(file.bytes, file.name, { mimeType: file.type, description: ATTACHMENT_DESCRIPTION });
    } catch {
      // An attachment that cannot be attached is skipped.
    }
  }

  // 9. Metadata.
  if (!settings.sanitized) {
    if (settings.title) out.setTitle(settings.title);
    if (settings.author) out.setAuthor(settings.author);
    if (settings.subject) out.setSubject(settings.subject);
    out.setProducer(`${job.producerHost}${PRODUCER_SUFFIX}`);
  }
  await out.flush();
  pruneStrayObjects(PDFLib, out);
  try {
    return await out.save();
  } catch {
    // A copied field whose appearance cannot be redrawn keeps the one it has.
    return out.save({ updateFieldAppearances: false });
  }
}
