// The batch export of the photo library: its settings, the queue, and the run through the back
// end's parallel converter, a PDF album, or photo by photo in the page.
import { el } from "../../../services/dom.js";
import { loadLibrary } from "../../../services/index.js";
import { canvasBlob, canvasEncodesWebp, readPixels } from "../canvas-kit.js";
import { batchSizeOptions, buildBatchJobs, exportName, freeName, isEdited, joinPath, presetNameOf, sizeText, usesNativeBatch } from "./catalog.js";

const TEMP_NAMES = 4;
const MIME_OUT = { webp: "image/webp", jpg: "image/jpeg" };

class BatchRunner {
  running = false;
  cancelled = false;
  #tempTurn = 0;
  // Asked once: an engine that hands back PNG for WebP would otherwise encode every photo twice.
  /** @type {boolean|null} */ #canvasWebp = null;
  /** @type {string|null} */ #tempDir = null;

  constructor(host) {
    this.host = host;
  }

  $(id) {
    return this.host.$(id);
  }

  settings() {
    const $ = (id) => this.$(id);
    const num = (id, fallback) => Number($(id).value) || fallback;
    return {
      source: $("lrSource").value, format: $("lrFormatOut").value, quality: Number($("lrQuality").value), resize: $("lrResize").value,
      maxEdge: Number($("lrMaxEdge").value), scalePct: Number($("lrScale").value), exactWidth: num("lrExactW", 1920), exactHeight: num("lrExactH", 1080),
      template: $("lrTemplate").value, destination: $("lrDest").value, watermarkText: $("lrWatermark").value, watermarkPos: $("lrWatermarkPos").value,
      applyRecipes: $("lrApplyRecipes").checked, overwrite: $("lrOverwrite").checked,
    };
  }

  /** The photos of the batch: the selection among those shown (or all shown), the picks, or all shown. */
  queue() {
    const shown = this.host.shown();
    const source = this.$("lrSource").value;
    if (source === "picks") return shown.filter((r) => r.flag === "pick");
    if (source === "filtered") return shown;
    const chosen = shown.filter((r) => this.host.selected.has(r.path));
    return chosen.length ? chosen : shown;
  }

  bind() {
    const redraw = () => this.drawQueue();
    for (const id of ["lrSource", "lrFormatOut", "lrQuality", "lrResize", "lrMaxEdge", "lrScale", "lrExactW", "lrExactH", "lrTemplate", "lrWatermark", "lrWatermarkPos", "lrApplyRecipes"]) {
      this.$(id).addEventListener("input", redraw);
    }
    this.$("lrChooseDest").addEventListener("click", async () => {
      if (!this.host.desktop) {
        this.host.toast("En mode web, les exports se téléchargent automatiquement.");
        return;
      }
      const dir = await this.host.api.pickFolder().catch(() => null);
      if (dir) this.$("lrDest").value = dir;
    });
    this.$("lrRun").addEventListener("click", () => this.run());
    this.$("lrCancel").addEventListener("click", () => { this.cancelled = true; });
    this.$("lrOpenOut").addEventListener("click", () => this.host.api.photoOpenFolder(this.$("lrDest").value).catch(() => {}));
    this.$("lrBackToLib").addEventListener("click", () => this.host.cb.setMode?.("library"));
  }

  drawQueue() {
    const s = this.settings();
    const queue = this.queue();
    const ext = s.format;
    const presets = this.host.catalog.presets;
    this.$("lrQualityRow").hidden = !["jpg", "webp"].includes(ext);
    this.$("lrQualityOut").textContent = String(s.quality);
    this.$("lrScaleOut").textContent = `${s.scalePct} %`;
    this.$("lrResizeMax").hidden = s.resize !== "maxEdge";
    this.$("lrResizeScale").hidden = s.resize !== "scale";
    this.$("lrResizeExact").hidden = s.resize !== "exact";
    const folder = this.host.folder;
    if (this.host.desktop && !s.destination && folder && !/^(demo|mem):/.test(folder)) this.$("lrDest").value = joinPath(folder, "Export_Velmarix");
    this.$("lrQueueTitle").textContent = `File de traitement (${queue.length})`;
    this.$("lrQueue").replaceChildren(...(queue.length ? queue.map((r, i) => el("li", { class: "lr-qitem" },
      el("span", { class: "lr-qname" }, r.name), " → ",
      el("strong", {}, exportName(s.template, r.name, i + 1, ext, presetNameOf(r, presets))),
      s.applyRecipes && isEdited(r.recipe) ? " · Retouche catalogue" : "")) : [el("li", { class: "lr-hint" }, "Aucune photo sélectionnée pour le lot.")]));
    const first = queue[0];
    this.$("lrNamePreview").textContent = first ? `${first.name} → ${exportName(s.template, first.name, 1, ext, presetNameOf(first, presets))}` : "";
  }

  #progress(label, pct) {
    if (label !== null) this.$("lrProgressLabel").textContent = label;
    if (pct !== null) this.$("lrProgress").value = pct;
  }

  async run() {
    if (this.running) return;
    const queue = this.queue();
    if (!queue.length) {
      this.host.toast("Aucune photo à convertir.");
      return;
    }
    const s = this.settings();
    this.running = true;
    this.cancelled = false;
    this.$("lrRun").disabled = true;
    this.$("lrCancel").hidden = false;
    this.$("lrOpenOut").hidden = true;
    this.$("lrSummary").replaceChildren();
    let ok = 0;
    try {
      if (s.format === "pdf") ok = await this.#runPdf(queue, s);
      else {
        const report = usesNativeBatch(queue, s, this.host.desktop) ? await this.#runNative(queue, s) : await this.#runPage(queue, s);
        ok = report.ok;
        this.#summary(report, s);
      }
      this.host.toast(`Lot terminé : ${ok} photo(s) exportée(s)`);
    } catch (error) {
      this.host.toast(error instanceof Error ? error.message : String(error));
    } finally {
      this.running = false;
      this.$("lrRun").disabled = false;
      this.$("lrCancel").hidden = true;
      this.drawQueue();
    }
  }

  async #runNative(queue, s) {
    this.#progress(`Conversion native multi-cœurs de ${queue.length} photo(s)…`, 45);
    const report = await this.host.api.photoBatchConvert(buildBatchJobs(queue, s, this.host.catalog.presets));
    this.#progress(null, 100);
    return { ok: report.succeeded, failed: report.failed, before: report.bytesBefore, after: report.bytesAfter };
  }

  /** The names already in the destination folder, lower-cased; an unreadable folder holds none. */
  async #takenNames(folder) {
    try {
      const files = await this.host.api.listFolderRename(folder, "");
      return new Set((files ?? []).map((f) => String(f.name).toLowerCase()));
    } catch {
      return new Set();
    }
  }

  async #runPage(queue, s) {
    const toDisk = this.host.desktop && Boolean(s.destination);
    const taken = toDisk && !s.overwrite ? await this.#takenNames(s.destination) : null;
    const report = { ok: 0, failed: 0, before: 0, after: 0 };
    const options = { ...batchSizeOptions(s), watermarkText: s.watermarkText, watermarkPos: s.watermarkPos };
    for (let i = 0; i < queue.length && !this.cancelled; i += 1) {
      const r = queue[i];
      this.#progress(`Traitement ${i + 1} / ${queue.length} : ${r.name}`, null);
      report.before += Number(r.size) || 0;
      try {
        const canvas = await this.host.developedCanvas(r, options, s.applyRecipes);
        let name = exportName(s.template, r.name, i + 1, s.format, presetNameOf(r, this.host.catalog.presets));
        if (taken) {
          name = freeName(name, taken);
          if (!name) throw new Error("Aucun nom libre.");
          taken.add(name.toLowerCase());
        }
        report.after += toDisk ? await this.#writeToDisk(canvas, joinPath(s.destination, name), s) : await this.#download(canvas, name, s);
        report.ok += 1;
      } catch {
        report.failed += 1;
      }
      this.$("lrProgress").value = Math.round(((i + 1) / queue.length) * 100);
    }
    return report;
  }

  async #writeToDisk(canvas, path, s) {
    const api = this.host.api;
    this.#canvasWebp ??= canvasEncodesWebp();
    if (s.format === "webp" && this.#canvasWebp) {
      const blob = await canvasBlob(canvas, "image/webp", s.quality / 100);
      if (blob && blob.type === "image/webp") {
        await api.writeBase64File(path, blob);
        return blob.size;
      }
    }
    const reply = await api.photoEncodeRgbaToFile({
      rgbaBytes: new Uint8Array(readPixels(canvas).buffer), width: canvas.width, height: canvas.height, outputPath: path, format: s.format, quality: s.quality,
    });
    return Number(reply?.size) || 0;
  }

  async #download(canvas, name, s) {
    const blob = await canvasBlob(canvas, MIME_OUT[s.format] ?? "image/png", s.quality / 100);
    if (!blob) throw new Error("Encodage impossible.");
    await this.host.cb.downloadBlob?.(blob, name);
    return blob.size;
  }

  async #runPdf(queue, s) {
    const PDFLib = await loadLibrary("pdf-lib").catch(() => null);
    if (!PDFLib) throw new Error("PDF indisponible.");
    this.#progress("Création du PDF album / planche contact…", 0);
    const pdf = await PDFLib.PDFDocument.create();
    const edge = s.resize === "maxEdge" ? s.maxEdge : 1800;
    let pages = 0;
    for (let i = 0; i < queue.length && !this.cancelled; i += 1) {
      try {
        const canvas = await this.host.developedCanvas(queue[i], { maxEdge: edge, watermarkText: s.watermarkText, watermarkPos: s.watermarkPos }, s.applyRecipes);
        const jpeg = await canvasBlob(canvas, "image/jpeg", s.quality / 100);
        const image = await pdf.embedJpg(new Uint8Array(await jpeg.arrayBuffer()));
        pdf.addPage([canvas.width, canvas.height]).drawImage(image, { x: 0, y: 0, width: canvas.width, height: canvas.height });
        pages += 1;
      } catch {
        // A photo that cannot be decoded is left out of the album.
      }
      this.$("lrProgress").value = Math.round(((i + 1) / queue.length) * 100);
    }
    const bytes = await pdf.save();
    const name = exportName(s.template, "Album", 1, "pdf", "");
    await this.host.cb.downloadBlob?.(new Blob([bytes], { type: "application/pdf" }), name);
    this.$("lrSummary").replaceChildren(`Album PDF généré (${pages} page(s)).`);
    return pages;
  }

  #summary(report, s) {
    const pct = report.before > 0 ? Math.round(((report.after - report.before) / report.before) * 100) : 0;
    this.$("lrSummary").replaceChildren(el("strong", {}, "Conversion terminée :"),
      ` ${report.ok} réussie(s), ${report.failed} échouée(s) · Avant ${sizeText(report.before)} → Après ${sizeText(report.after)} (${pct > 0 ? "+" : ""}${pct}%)`);
    this.$("lrOpenOut").hidden = !(this.host.desktop && s.destination);
  }

  /**
   * A TIFF source converted at full size to PNG in the program's own temporary folder and read
   * back as an object URL; the webview does not decode TIFF.
   */
  async tiffAsPng(path) {
    const api = this.host.api;
    if (!this.#tempDir) {
      const info = await api.getSystemInfo();
      this.#tempDir = joinPath(joinPath(String(info.appDataDir), "media-cache"), "tmp");
    }
    this.#tempTurn = (this.#tempTurn + 1) % TEMP_NAMES;
    const dest = joinPath(this.#tempDir, `library_source_${this.#tempTurn}.png`);
    const report = await api.photoBatchConvert([{ srcPath: path, destPath: dest, format: "png", overwrite: true }]);
    const result = report?.results?.[0];
    if (!result?.ok) return "";
    const file = await api.readFileBlob(result.destPath);
    return file?.blob ? URL.createObjectURL(new Blob([file.blob], { type: "image/png" })) : "";
  }
}

export { BatchRunner };
