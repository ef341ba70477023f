// Defines the page's access to the program. Runs at document start in the top frame of main and
// win_* windows; the token ties the messages to this script.
(() => {
  "use strict";
  if (location.protocol !== "vone:" || location.host !== "localhost" || window.top !== window) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vone;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const TOKEN = "{{TOKEN}}";
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const OPENER_SCHEMES = ["http:", "https:", "mailto:", "tel:"];

  // The program's answer arrives as the text of the rejection ({"ok":…} in JSON); a rejection whose
  // text is not such an answer (a refused message) is passed on as it is.
  const answerOf = (text) => {
    const reply = parse(text);
    if (reply.ok) return reply.value;
    throw reply.error;
  };
  const answerText = (error) => {
    const text = error && typeof error.message === "string" ? error.message : "";
    if (!text.startsWith('{"ok":')) throw error;
    return text;
  };
  const send = (kind, fields) =>
    post(Object.assign({ token: TOKEN, kind }, fields)).then(answerOf, (error) => answerOf(answerText(error)));

  // Typed arrays and buffers nested inside other arguments travel as arrays of byte values.
  const bytesReplacer = (key, value) => {
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (ArrayBuffer.isView(value) && !(value instanceof DataView)) return Array.from(value);
    return value;
  };
  const encode = (value) => {
    try {
      return { body: stringify(value === undefined ? {} : value, bytesReplacer) };
    } catch (error) {
      return { error: String(error) };
    }
  };

  // Byte arguments travel as bytes: an ArrayBuffer, a typed array or a Blob given as an argument is
  // sent ahead of the call as the bodies of requests to the page's own origin, in pieces, and the
  // call names the upload instead of carrying the bytes. A few pieces are on their way at once, each
  // naming its offset: one request at a time leaves the page and the program waiting on each other.
  // A Blob is read a piece at a time, since WebKit cannot hand the program a request body that still
  // refers to a Blob.
  const fetchOnce = window.fetch.bind(window);
  const Params = URLSearchParams;
  const Bytes = Uint8Array;
  const BlobType = Blob;
  const UPLOAD_URL = "vone://localhost/ipc/bytes?";
  const PIECE = {{PIECE_SIZE}};
  const IN_FLIGHT = 3;
  // The bytes arguments of each command, from the program's command table.
  const BYTE_ARGUMENTS = parse('{{BYTE_ARGUMENTS}}');
  const isBytes = (value) =>
    value instanceof ArrayBuffer || ArrayBuffer.isView(value) || value instanceof BlobType;
  const byteKeys = (cmd, args) =>
    args && typeof args === "object" && Object.hasOwn(BYTE_ARGUMENTS, cmd)
      ? BYTE_ARGUMENTS[cmd].filter((key) => isBytes(args[key]))
      : [];
  const uploadRequest = (query, body) =>
    fetchOnce(UPLOAD_URL + new Params(query), {
      method: "POST",
      body,
      headers: { "X-Vone-Token": TOKEN },
      cache: "no-store",
    }).then((response) => response.text()).then(answerOf);
  const upload = async (cmd, key, value) => {
    const blob = value instanceof BlobType ? value : null;
    const bytes = blob ? null
      : value instanceof ArrayBuffer ? new Bytes(value)
      : new Bytes(value.buffer, value.byteOffset, value.byteLength);
    const size = blob ? blob.size : bytes.byteLength;
    const id = await uploadRequest({ cmd, key, size: String(size) }, null);
    let next = 0;
    const lane = async () => {
      while (next < size) {
        const at = next;
        next += PIECE;
        const piece = blob ? new Bytes(await blob.slice(at, at + PIECE).arrayBuffer()) : bytes.subarray(at, at + PIECE);
        await uploadRequest({ id, at: String(at) }, piece);
      }
    };
    await Promise.all(Array.from({ length: IN_FLIGHT }, lane));
    return id;
  };
  const invokeWithBytes = async (cmd, args, keys) => {
    const rest = Object.assign({}, args);
    const uploads = {};
    for (const key of keys) {
      uploads[key] = await upload(cmd, key, args[key]);
      delete rest[key];
    }
    const encoded = encode(rest);
    if (encoded.error !== undefined) throw encoded.error;
    return send("invoke", { cmd, body: encoded.body, uploads: stringify(uploads) });
  };

  const invoke = (cmd, args = {}) => {
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args))
      return send("invoke", { cmd: String(cmd), raw: true, body: "{}" });
    const keys = byteKeys(String(cmd), args);
    if (keys.length > 0) return invokeWithBytes(String(cmd), args, keys);
    const encoded = encode(args);
    if (encoded.error !== undefined) return Promise.reject(encoded.error);
    return send("invoke", { cmd: String(cmd), body: encoded.body });
  };
  const withOptions = (kind, options, extra = {}) => {
    const encoded = encode(options || {});
    if (encoded.error !== undefined) return Promise.reject(encoded.error);
    return send(kind, Object.assign({ body: encoded.body }, extra));
  };
  const text = (value) => (value === undefined || value === null ? "" : String(value));

  const ipc = Object.freeze({
    invoke,
    dialog: Object.freeze({
      open: (options) => withOptions("dialog.open", options),
      save: (options) => withOptions("dialog.save", options),
      message: (message, options) => withOptions("dialog.message", options, { text: text(message) }).then(() => undefined),
      ask: (message, options) => withOptions("dialog.ask", options, { text: text(message) }),
    }),
    openUrl: (url) => send("openUrl", { url: text(url) }).then(() => undefined),
    convertFileSrc: (path) => "vone-asset://localhost/" + encodeURIComponent(String(path)),
  });
  Object.defineProperty(window, "__VONE_IPC__", { value: ipc, writable: false, configurable: false, enumerable: false });

  // alert shows the native box and returns at once; confirm answers through a promise.
  window.alert = function alert(message) {
    send("alert", { text: text(message) }).catch(() => {});
  };
  window.confirm = function confirm(message) {
    return send("confirm", { text: text(message) });
  };

  // A link meant for a new window (target _blank, or Ctrl or Shift held) goes to the desktop's
  // handler when its scheme is one the opener takes; every other link navigates as usual.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const origin = event.target;
    const anchor = origin && typeof origin.closest === "function" ? origin.closest("a[href]") : null;
    if (!anchor) return;
    const base = document.querySelector("base[target]");
    const target = anchor.getAttribute("target") || (base ? base.getAttribute("target") : "") || "";
    if (target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href, document.baseURI);
    } catch {
      return;
    }
    if (!OPENER_SCHEMES.includes(url.protocol)) return;
    event.preventDefault();
    send("openUrl", { url: url.href }).catch(() => {});
  });
})();
