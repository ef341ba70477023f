// Whether an image file holds its whole picture. The webview draws a cut-off JPEG or PNG as far as
// its data goes and reports success, so a truncated photo would be framed and printed with a grey
// band; the studio refuses it like any image it cannot read. None of this touches the page.

/** The last index of a two-byte marker FF xx, or −1. @param {Uint8Array} bytes */
function lastMarker(bytes, second) {
  for (let i = bytes.length - 2; i >= 0; i -= 1) {
    if (bytes[i] === 0xff && bytes[i + 1] === second) return i;
  }
  return -1;
}

/**
 * False for a JPEG whose last scan has no end-of-image marker after it, and for a PNG without its
 * closing IEND chunk; true for anything else (other formats are left to the decoder).
 * @param {Uint8Array} bytes the whole file
 */
function isCompleteImage(bytes) {
  if (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) {
    // Inside a scan FF is always followed by 00 or a restart marker, so the last FF DA starts the
    // last scan and an FF D9 after it can only be the end of the picture.
    const scan = lastMarker(bytes, 0xda);
    return scan >= 0 && lastMarker(bytes, 0xd9) > scan;
  }
  const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length >= 8 && PNG.every((b, i) => bytes[i] === b)) {
    // "IEND" followed by its CRC ends every complete PNG.
    for (let i = bytes.length - 8; i >= 8; i -= 1) {
      if (bytes[i] === 0x49 && bytes[i + 1] === 0x45 && bytes[i + 2] === 0x4e && bytes[i + 3] === 0x44) return true;
    }
    return false;
  }
  return true;
}

export { isCompleteImage };
