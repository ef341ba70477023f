// The DOM-free rules of the photo document, offered to the page as one frozen object.
import { applyFilterChain, applyPreset, filterChain, PRESETS } from "./doc/adjust.js";
import { SNAPSHOT_LIMIT, SnapshotHistory } from "./doc/history.js";
import {
  BLEND_MODES, DEFAULT_STYLES, layerCounterAfterLoad, looksLikeProject, NEUTRAL_ADJUSTMENTS, parseProject,
  serializeProject,
} from "./doc/project.js";
import {
  defaultSaveName, EXPORT_FORMATS, formatForName, mimeForImageName, outputSide, resolveSavePath, saveFilters,
  sizeEstimate,
} from "./doc/save.js";
import { LIVE_NEUTRAL, liveAdjust, transformActive } from "./studio/live-adjust.js";
import {
  bucketFill, deleteSelection, dodgeBurn, gradientDrawn, hexToRgb, rgbToHex, selectionDragTooSmall,
} from "./studio/tools-logic.js";
import { TOOLS, toolForKey } from "./studio/tools-table.js";

const PHOTO_DOC = Object.freeze({
  parseProject, serializeProject, looksLikeProject, layerCounterAfterLoad, NEUTRAL_ADJUSTMENTS, DEFAULT_STYLES,
  BLEND_MODES, PRESETS, applyPreset, filterChain, applyFilterChain, SnapshotHistory, SNAPSHOT_LIMIT,
  EXPORT_FORMATS, defaultSaveName, saveFilters, resolveSavePath, outputSide, sizeEstimate, formatForName,
  mimeForImageName, TOOLS, toolForKey, bucketFill, dodgeBurn, deleteSelection, gradientDrawn,
  selectionDragTooSmall, hexToRgb, rgbToHex, LIVE_NEUTRAL, liveAdjust, transformActive,
});

export { PHOTO_DOC };
