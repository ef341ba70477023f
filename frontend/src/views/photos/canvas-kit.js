// Canvas helpers of the photo view: buffers in and out of canvases, images from data URLs, and the
// two capability checks made once at start (canvas filters, WebP encoding).

/** A canvas of the given size (at least 1 × 1 so that every context call is valid). */
function newCanvas(width, height) {
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(width));
  canvas.height = Math.max(1, Math.round(height));
  return canvas;
}

/** @param {HTMLCanvasElement} canvas */
function context2d(canvas) {
  return /** @type {CanvasRenderingContext2D} */ (canvas.getContext("2d", { willReadFrequently: true }));
}

function readPixels(canvas) {
  return context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data;
}

/** Puts a buffer of the canvas's size into it, replacing every pixel. */
function writePixels(canvas, buffer) {
  const pixels = buffer instanceof Uint8ClampedArray ? buffer : new Uint8ClampedArray(buffer);
  const image = new ImageData(pixels, canvas.width, canvas.height);
  context2d(canvas).putImageData(image, 0, 0);
}

function copyCanvas(source) {
  const canvas = newCanvas(source.width, source.height);
  context2d(canvas).drawImage(source, 0, 0);
  return canvas;
}

/** Decodes an image from a URL (data URLs only in this view); rejects when it cannot be decoded. */
function loadImage(url) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => (image.naturalWidth > 0 ? resolve(image) : reject(new Error("Image illisible.")));
    image.onerror = () => reject(new Error("Image illisible."));
    image.src = url;
  });
}

/** A canvas of the given size with the image drawn at (0, 0); a failed decode leaves it transparent. */
async function canvasFromDataUrl(url, width, height) {
  const canvas = newCanvas(width, height);
  if (!url) return canvas;
  try {
    context2d(canvas).drawImage(await loadImage(url), 0, 0);
  } catch {
    // An undecodable layer stays transparent, as the project format prescribes.
  }
  return canvas;
}

/** A canvas's pixels as a Blob of the given type, or null when the canvas cannot encode it. */
function canvasBlob(canvas, mime, quality) {
  return new Promise((resolve) => canvas.toBlob((blob) => resolve(blob), mime, quality));
}

/**
 * Whether the canvas honours `filter`: a red pixel drawn through "grayscale(100%)" must come back grey.
 */
function canvasFiltersWork() {
  try {
    const source = newCanvas(1, 1);
    const sctx = context2d(source);
    sctx.fillStyle = "#ff0000";
    sctx.fillRect(0, 0, 1, 1);
    const target = newCanvas(1, 1);
    const tctx = context2d(target);
    tctx.filter = "grayscale(100%)";
    tctx.drawImage(source, 0, 0);
    const [r, g, b] = tctx.getImageData(0, 0, 1, 1).data;
    return Math.abs(r - g) < 8 && Math.abs(g - b) < 8 && r < 200;
  } catch {
    return false;
  }
}

/** Whether the canvas encodes WebP itself (some engines hand back PNG for "image/webp"). */
function canvasEncodesWebp() {
  try {
    return newCanvas(1, 1).toDataURL("image/webp", 0.9).startsWith("data:image/webp");
  } catch {
    return false;
  }
}

export { canvasBlob, canvasEncodesWebp, canvasFiltersWork, canvasFromDataUrl, context2d, copyCanvas, loadImage, newCanvas, readPixels, writePixels };
