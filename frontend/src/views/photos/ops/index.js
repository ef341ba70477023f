// The pixel operations of the photo views, pure functions over RGBA8 buffers.
import { clamp8, maskedBlend } from "./common.js";
import * as filters from "./filters.js";
import * as local from "./local.js";
import * as masks from "./masks.js";
import * as tone from "./tone.js";

const PHOTO_OPS = Object.freeze({ clamp8, maskedBlend, ...masks, ...tone, ...filters, ...local });

export { PHOTO_OPS };
