// Encoding the composed picture: canvas encoders, the one-page PDF through pdf-lib, and WebP
// through the back end when the canvas cannot write it.
import { loadLibrary } from "../../services/index.js";
import { canvasBlob, context2d, newCanvas } from "./canvas-kit.js";

/** The composition scaled to the output size. */
function scaledCanvas(source, width, height) {
  if (source.width === width && source.height === height) return source;
  const canvas = newCanvas(width, height);
  const ctx = context2d(canvas);
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(source, 0, 0, width, height);
  return canvas;
}

/** JPEG bytes of the picture embedded in a one-page PDF whose page is the pixel size. */
async function pdfBytes(canvas, quality) {
  const PDFLib = await loadLibrary("pdf-lib").catch(() => null);
  if (!PDFLib) return new Uint8Array(0);
  const jpeg = await canvasBlob(flattenedOnWhite(canvas), "image/jpeg", quality);
  if (!jpeg) return new Uint8Array(0);
  const pdf = await PDFLib.PDFDocument.create();
  const image = await pdf.embedJpg(new Uint8Array(await jpeg.arrayBuffer()));
  const page = pdf.addPage([canvas.width, canvas.height]);
  page.drawImage(image, { x: 0, y: 0, width: canvas.width, height: canvas.height });
  return pdf.save();
}

/** JPEG has no transparency: transparent pixels are laid on white rather than turning black. */
function flattenedOnWhite(canvas) {
  const out = newCanvas(canvas.width, canvas.height);
  const ctx = context2d(out);
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, out.width, out.height);
  ctx.drawImage(canvas, 0, 0);
  return out;
}

/**
 * The encoded bytes for a MIME type, or an empty array when the canvas encodes nothing.
 * @returns {Promise<Uint8Array>}
 */
async function encodeCanvas(canvas, mime, quality) {
  if (mime === "application/pdf") return new Uint8Array(await pdfBytes(canvas, quality));
  const source = mime === "image/jpeg" ? flattenedOnWhite(canvas) : canvas;
  const blob = await canvasBlob(source, mime, quality);
  return blob ? new Uint8Array(await blob.arrayBuffer()) : new Uint8Array(0);
}

/**
 * Writes the picture to a path on the desktop. WebP goes through the back end's encoder when the
 * canvas would hand back PNG bytes for "image/webp". Resolves to the number of bytes written.
 */
async function writePicture(backend, canvas, path, mime, quality, canvasWritesWebp) {
  if (mime === "image/webp" && !canvasWritesWebp) {
    const pixels = context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data;
    const reply = await backend.photoEncodeRgbaToFile({
      rgbaBytes: new Uint8Array(pixels.buffer, pixels.byteOffset, pixels.byteLength), width: canvas.width,
      height: canvas.height, outputPath: path, format: "webp", quality: Math.round(quality * 100),
    });
    return Number(reply?.size ?? 0);
  }
  const bytes = await encodeCanvas(canvas, mime, quality);
  if (bytes.length === 0) throw new Error("Impossible d’encoder l’image.");
  await backend.writeBase64File(path, bytes);
  return bytes.length;
}

export { encodeCanvas, scaledCanvas, writePicture };
