// Draws one montage frame onto a 2D context. The caller hands in the pictures (a video element
// with data, an image, a canvas) and a factory of work canvases for the green-screen keying, so
// this file touches no document and runs the same on a page canvas and in tests.
import {
  clipAlpha, clipFilter, effectState, karaokeWordIndex, keyBuffer, keyframeValues, textFont, textSizePx, transitionState,
  workCanvasSize,
} from "./frame-math.js";

const DRAWN_TRACKS = ["video1", "video2", "text"];
const num = (value, fallback) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

/**
 * @typedef {Object} Picture
 * @property {CanvasImageSource} source
 * @property {number} width natural width (0 when unknown)
 * @property {number} height natural height (0 when unknown)
 *
 * @typedef {Object} FrameInput
 * @property {number} width project width
 * @property {number} height project height
 * @property {object[]} clips in list order
 * @property {Record<string, boolean>} hidden hidden tracks
 * @property {number} t playhead time
 * @property {(clip: object) => Picture|null} pictureOf the clip's picture when it can be drawn now
 * @property {(width: number, height: number) => {canvas: CanvasImageSource, ctx: CanvasRenderingContext2D}} [workCanvas]
 */

/** The clips drawn at time t, in drawing order: tracks video1, video2, text, list order within each. */
function clipsToDraw(clips, hidden, t) {
  const order = [];
  for (const track of DRAWN_TRACKS) {
    if (hidden?.[track]) continue;
    for (const clip of clips) {
      if (clip.track !== track || clip.mediaType === "audio") continue;
      const start = num(clip.startSec, 0);
      if (start <= t && t <= start + num(clip.durationSec, 0)) order.push(clip);
    }
  }
  return order;
}

function maskPath(ctx, kind, w, h) {
  ctx.beginPath();
  switch (kind) {
    case "circle": ctx.arc(0, 0, Math.min(w, h) / 2, 0, Math.PI * 2); break;
    case "rounded": roundedRect(ctx, -w / 2, -h / 2, w, h, 0.1 * Math.min(w, h)); break;
    case "splitLeft": ctx.rect(-w / 2, -h / 2, w / 2, h); break;
    case "splitRight": ctx.rect(0, -h / 2, w / 2, h); break;
    case "splitTop": ctx.rect(-w / 2, -h / 2, w, h / 2); break;
    case "splitBottom": ctx.rect(-w / 2, 0, w, h / 2); break;
    default: return false;
  }
  return true;
}

function roundedRect(ctx, x, y, w, h, r) {
  const radius = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.moveTo(x + radius, y);
  ctx.arcTo(x + w, y, x + w, y + h, radius);
  ctx.arcTo(x + w, y + h, x, y + h, radius);
  ctx.arcTo(x, y + h, x, y, radius);
  ctx.arcTo(x, y, x + w, y, radius);
  ctx.closePath();
}

/** The picture keyed on a reduced work canvas, or the picture itself when keying is off. */
function keyedSource(picture, clip, w, h, workCanvas) {
  if (!clip.chromaKey?.enabled || !workCanvas) return picture.source;
  const size = workCanvasSize(w, h);
  const work = workCanvas(size.width, size.height);
  work.ctx.clearRect(0, 0, size.width, size.height);
  work.ctx.drawImage(picture.source, 0, 0, size.width, size.height);
  const image = work.ctx.getImageData(0, 0, size.width, size.height);
  keyBuffer(image.data, clip.chromaKey);
  work.ctx.putImageData(image, 0, 0);
  return work.canvas;
}

function drawPictureClip(ctx, input, clip, picture, state) {
  const { width: W, height: H } = input;
  const w = picture.width > 0 ? picture.width : W;
  const h = picture.height > 0 ? picture.height : H;
  const { kf, tr, fx, alpha } = state;
  if (clip.autoBlurBg) {
    const cover = Math.max(W / w, H / h) * 1.08;
    ctx.save();
    ctx.globalAlpha = alpha;
    ctx.filter = "blur(26px) brightness(72%)";
    ctx.drawImage(picture.source, (W - w * cover) / 2, (H - h * cover) / 2, w * cover, h * cover);
    ctx.restore();
  }
  const s = (Math.min(W / w, H / h) * kf.scale * tr.scale * fx.scale) / 100;
  const dw = w * s;
  const dh = h * s;
  const source = keyedSource(picture, clip, w, h, input.workCanvas);
  ctx.save();
  ctx.globalAlpha = alpha;
  ctx.filter = clipFilter(clip);
  if (tr.wipe < 1) {
    ctx.beginPath();
    ctx.rect(0, 0, W * tr.wipe, H);
    ctx.clip();
  }
  ctx.translate(W / 2 + kf.x + tr.x + tr.glitch + fx.dx + fx.glitch, H / 2 + kf.y + tr.y + fx.dy);
  ctx.rotate((kf.rotation * Math.PI) / 180);
  ctx.scale(clip.mirrorH ? -1 : 1, clip.mirrorV ? -1 : 1);
  if (maskPath(ctx, clip.maskKind, dw, dh)) ctx.clip();
  ctx.drawImage(source, -dw / 2, -dh / 2, dw, dh);
  ctx.restore();
}

/** Draws a karaoke line: the current word on a yellow box, the others outlined. */
function drawKaraoke(ctx, text, clip, u, size, cx, cy, color) {
  const words = text.split(/\s+/).filter(Boolean);
  const current = karaokeWordIndex(words.length, u, num(clip.durationSec, 0));
  const full = ctx.measureText(words.join(" ")).width;
  const space = ctx.measureText(" ").width;
  let x = cx - full / 2;
  ctx.textAlign = "left";
  ctx.lineJoin = "round";
  words.forEach((word, index) => {
    const wordWidth = ctx.measureText(word).width;
    if (index === current) {
      ctx.fillStyle = "#facc15";
      ctx.fillRect(x - 4, cy - 0.62 * size, wordWidth + 6, 1.24 * size);
      ctx.fillStyle = "#0f172a";
      ctx.fillText(word, x, cy);
    } else {
      ctx.lineWidth = Math.max(4, size / 7);
      ctx.strokeStyle = "#000000";
      ctx.strokeText(word, x, cy);
      ctx.fillStyle = color ?? "#ffffff";
      ctx.fillText(word, x, cy);
    }
    x += wordWidth + (index < words.length - 1 ? space : 0);
  });
}

function drawTextClip(ctx, input, clip, u, alpha) {
  const text = String(clip.text ?? "");
  if (!text.trim()) return;
  const size = textSizePx(clip.fontSize, input.height);
  const cx = input.width / 2 + num(clip.xOffset, 0);
  const cy = 0.84 * input.height + num(clip.yOffset, 0);
  const color = typeof clip.textColor === "string" && clip.textColor ? clip.textColor : undefined;
  ctx.save();
  ctx.globalAlpha = alpha;
  ctx.font = textFont(size);
  ctx.textBaseline = "middle";
  ctx.textAlign = "center";
  switch (clip.subtitleStyle) {
    case "karaoke":
      drawKaraoke(ctx, text, clip, u, size, cx, cy, color);
      break;
    case "pill": {
      const boxWidth = ctx.measureText(text).width + 0.9 * size;
      ctx.fillStyle = "rgba(15,23,42,0.86)";
      ctx.beginPath();
      roundedRect(ctx, cx - boxWidth / 2, cy - 0.75 * size, boxWidth, 1.5 * size, 0.75 * size);
      ctx.fill();
      ctx.fillStyle = color ?? "#ffffff";
      ctx.fillText(text, cx, cy);
      break;
    }
    case "neon":
      ctx.shadowColor = color ?? "#38bdf8";
      ctx.shadowBlur = Math.round(0.45 * size);
      ctx.fillStyle = "#ffffff";
      ctx.fillText(text, cx, cy);
      break;
    case "outline":
      ctx.lineJoin = "round";
      ctx.lineWidth = Math.max(6, size / 5);
      ctx.strokeStyle = "#000000";
      ctx.strokeText(text, cx, cy);
      ctx.fillStyle = color ?? "#facc15";
      ctx.fillText(text, cx, cy);
      break;
    default:
      ctx.shadowColor = "rgba(0,0,0,0.85)";
      ctx.shadowBlur = 10;
      ctx.fillStyle = color ?? "#ffffff";
      ctx.fillText(text, cx, cy);
      break;
  }
  ctx.restore();
}

function drawOverlays(ctx, input, tr, fx) {
  const { width: W, height: H } = input;
  if (fx.scanLines) {
    ctx.save();
    ctx.globalAlpha = 0.22;
    ctx.fillStyle = "#000000";
    for (let y = 0; y < H; y += 6) ctx.fillRect(0, y, W, 2);
    ctx.restore();
  }
  if (fx.cinemaBars) {
    const bar = Math.round(0.11 * H);
    ctx.fillStyle = "#000000";
    ctx.fillRect(0, 0, W, bar);
    ctx.fillRect(0, H - bar, W, bar);
  }
  if (tr.flash > 0) {
    ctx.save();
    ctx.globalAlpha = Math.min(1, tr.flash);
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, W, H);
    ctx.restore();
  }
}

/**
 * Draws the frame at input.t: black, then every visible clip of the drawn tracks in order.
 * @param {CanvasRenderingContext2D} ctx
 * @param {FrameInput} input
 */
function drawFrame(ctx, input) {
  const { width: W, height: H, t } = input;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.filter = "none";
  ctx.fillStyle = "#000000";
  ctx.fillRect(0, 0, W, H);
  for (const clip of clipsToDraw(input.clips, input.hidden, t)) {
    const u = t - num(clip.startSec, 0);
    const kf = keyframeValues(clip.keyframes, u, {
      x: num(clip.xOffset, 0), y: num(clip.yOffset, 0), scale: num(clip.scale, 100),
      rotation: num(clip.rotationDeg, 0), opacity: num(clip.opacity, 100),
    });
    const tr = transitionState(clip.transitionIn, u, num(clip.transitionDurSec, 0) || 0.5, W);
    const fx = effectState(clip.vfxKind, t);
    const alpha = clipAlpha(clip, u, kf.opacity, tr.alpha);
    if (clip.mediaType === "text") {
      drawTextClip(ctx, input, clip, u, alpha);
    } else {
      const picture = input.pictureOf(clip);
      if (picture) drawPictureClip(ctx, input, clip, picture, { kf, tr, fx, alpha });
    }
    drawOverlays(ctx, input, tr, fx);
  }
  ctx.restore();
}

export { clipsToDraw, drawFrame };
